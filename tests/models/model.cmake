orvix_test(trees_model_test SOURCES model_test.cpp LIBS models_base)
