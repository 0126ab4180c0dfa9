# The real program in a real X server, bare and under a window manager; only where Xvfb,
# ImageMagick, xdotool and openbox are installed.
find_program(KVQ_XVFB_RUN xvfb-run)
find_program(KVQ_IMPORT import)
find_program(KVQ_XDOTOOL xdotool)
find_program(KVQ_OPENBOX openbox)
add_executable(screencheck screencheck.cpp)
target_link_libraries(screencheck PRIVATE kvqcore Qt6::Gui)
if(KVQ_XVFB_RUN AND KVQ_IMPORT AND KVQ_XDOTOOL AND KVQ_OPENBOX)
    add_test(NAME tst_screenshot
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/screenshot.sh
                     $<TARGET_FILE:kvq-editor> $<TARGET_FILE:screencheck>)
    set_tests_properties(tst_screenshot PROPERTIES TIMEOUT 120
        ENVIRONMENT "KVQ_SCREENSHOT_OUT=${CMAKE_BINARY_DIR}")
endif()
