orvix_test(playback_cd_test SOURCES cd_toc_test.cpp LIBS playback_model_cd)
