kvq_add_test(tst_html SOURCES tst_html.cpp LIBS kvqcore)
