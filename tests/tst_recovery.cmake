kvq_add_test(tst_recovery SOURCES tst_recovery.cpp uifixture.h bmpfixture.h LIBS kvqui)
