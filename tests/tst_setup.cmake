# script/setup's sets of packages, read from the script.
add_test(NAME tst_setup
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/setup.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR})
set_tests_properties(tst_setup PROPERTIES TIMEOUT 60 SKIP_RETURN_CODE 77)
