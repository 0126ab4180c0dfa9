# The Debian package made from the build.
add_test(NAME tst_package
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/package.sh ${CMAKE_BINARY_DIR} ${KVQ_VERSION})
set_tests_properties(tst_package PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
