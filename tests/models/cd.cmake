orvix_test(playback_cd_test SOURCES cd_toc_test.cpp LIBS models_cd)
