kvq_add_test(tst_ui SOURCES tst_ui.cpp uifixture.h LIBS kvqui)
# Two screens: the offscreen platform's usual 800 x 800 one, and a smaller one beside it.
set_tests_properties(tst_ui PROPERTIES ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_SOURCE_DIR}/data/screens.json")
