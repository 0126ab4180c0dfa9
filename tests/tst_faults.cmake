kvq_add_test(tst_faults SOURCES tst_faults.cpp uifixture.h bmpfixture.h LIBS kvqui)
