kvq_add_test(tst_files SOURCES tst_files.cpp bmpfixture.h LIBS kvqcore)
