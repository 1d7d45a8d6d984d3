# Where a trim's kept sound lies in the song it came from.
orvix_test(engine_sound_within_test SOURCES sound_within_test.cpp LIBS technik_common)
