# The kept compiled translation against its source; skipped without Qt's translation compiler.
find_program(KVQ_LRELEASE lrelease HINTS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS})
if(NOT KVQ_LRELEASE)
    set(KVQ_LRELEASE lrelease)
endif()
add_test(NAME tst_translation
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/translation.sh ${PROJECT_SOURCE_DIR}
                 ${KVQ_LRELEASE})
set_tests_properties(tst_translation PROPERTIES TIMEOUT 60 SKIP_RETURN_CODE 77)
