# The exported page as a browser shows it, opened from disk; skipped where Chromium is missing.
add_executable(browsercheck browsercheck.cpp)
target_link_libraries(browsercheck PRIVATE kvqcore Qt6::Gui)
add_test(NAME tst_browser
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/browser.sh $<TARGET_FILE:browsercheck>)
set_tests_properties(tst_browser PROPERTIES TIMEOUT 60 SKIP_RETURN_CODE 77
    ENVIRONMENT "KVQ_BROWSER_OUT=${CMAKE_BINARY_DIR}/browser")
