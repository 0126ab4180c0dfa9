kvq_add_test(tst_model SOURCES tst_model.cpp LIBS kvqediting)
