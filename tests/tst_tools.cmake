kvq_add_test(tst_tools SOURCES tst_tools.cpp uifixture.h canvasfixture.h LIBS kvqui)
