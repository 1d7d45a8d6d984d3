# The sound service: WAV reading and recorded requests (no device in tests).
orvix_test(platform_sound_test SOURCES sound_test.cpp wave_fuzz.cpp LIBS platform_sound)

# Fuzzed by scripts/fuzz (a clang build with -DORVIX_FUZZ=ON).
orvix_fuzzer(wave_fuzzer SOURCES wave_fuzzer.cpp wave_fuzz.cpp LIBS platform_sound CORPUS wave_corpus)
