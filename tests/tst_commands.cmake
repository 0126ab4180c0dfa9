kvq_add_test(tst_commands SOURCES tst_commands.cpp uifixture.h bmpfixture.h imagefixture.h
    LIBS kvqui GIF::GIF)
