# The wave editor's model, mixer and engine link; the link is tested against the engine
# stand-in's own ring and player.
orvix_test(waveedit_model_test SOURCES edit_model_test.cpp mixdown_test.cpp wave_file_fuzz.cpp
  LIBS waveedit_model PkgConfig::ORVIX_SNDFILE)
orvix_test(waveedit_engine_link_test SOURCES engine_link_test.cpp LIBS waveedit_model technik_common)

# Fuzzed by scripts/fuzz (a clang build with -DORVIX_FUZZ=ON).
orvix_fuzzer(wave_file_fuzzer SOURCES wave_file_fuzzer.cpp wave_file_fuzz.cpp LIBS waveedit_model CORPUS wave_corpus)
