kvq_add_test(tst_files SOURCES tst_files.cpp bmpfixture.h imagefixture.h LIBS kvqcore Qt6::Gui GIF::GIF)
