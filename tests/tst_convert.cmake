kvq_add_test(tst_convert SOURCES tst_convert.cpp bmpfixture.h canvasfixture.h imagefixture.h LIBS kvqconvert Qt6::Gui GIF::GIF)
# The program itself runs too, as a user would run it.
add_dependencies(tst_convert kvq-convert)
target_compile_definitions(tst_convert PRIVATE KVQ_CONVERT="$<TARGET_FILE:kvq-convert>")
