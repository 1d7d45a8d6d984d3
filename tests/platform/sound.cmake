# The sound service: WAV reading and recorded requests (no device in tests).
orvix_test(platform_sound_test SOURCES sound_test.cpp wave_fuzz.cpp LIBS platform_sound)

# Run by hand from a clang build with -DORVIX_FUZZ=ON, the corpus named by its full path:
#   build-fuzz/tests/platform/wave_fuzzer $PWD/tests/platform/wave_corpus
orvix_fuzzer(wave_fuzzer SOURCES wave_fuzzer.cpp wave_fuzz.cpp LIBS platform_sound)
