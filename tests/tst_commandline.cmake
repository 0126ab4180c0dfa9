# The program's command line, run offscreen.
add_test(NAME tst_commandline
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/commandline.sh $<TARGET_FILE:kvq-editor>
                 ${KVQ_VERSION})
set_tests_properties(tst_commandline PROPERTIES TIMEOUT 60)
