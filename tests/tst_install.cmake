# The installed program in a prefix of its own, as the desktop finds and starts it.
add_test(NAME tst_install
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install.sh ${CMAKE_BINARY_DIR}
                 $<TARGET_FILE:screencheck>)
set_tests_properties(tst_install PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77
    ENVIRONMENT "KVQ_SCREENSHOT_OUT=${CMAKE_BINARY_DIR}")
