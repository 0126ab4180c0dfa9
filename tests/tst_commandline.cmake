# The programs' command lines, the editor's run offscreen.
add_test(NAME tst_commandline
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/commandline.sh $<TARGET_FILE:kvq-editor>
                 $<TARGET_FILE:kvq-convert>)
set_tests_properties(tst_commandline PROPERTIES TIMEOUT 60)
