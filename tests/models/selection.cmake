orvix_test(gfx_selection_test SOURCES selection_test.cpp LIBS models_base models_base)
