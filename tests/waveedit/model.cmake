# The wave editor's model, mixer and engine link; the engine side of the ring is tested with
# them (its source is compiled in until the engine library carries it, and the engine's own
# handling of "play_editor" is tested once it does).
orvix_test(waveedit_model_test SOURCES edit_model_test.cpp mixdown_test.cpp wave_file_fuzz.cpp LIBS waveedit_model)

get_target_property(_waveedit_technik_sources technik_common SOURCES)
set(_waveedit_ring_source)
if(NOT "${_waveedit_technik_sources}" MATCHES "editor_ring")
  set(_waveedit_ring_source ${CMAKE_SOURCE_DIR}/engine/technik/editor_ring.cpp)
endif()
orvix_test(waveedit_engine_link_test SOURCES engine_link_test.cpp ${_waveedit_ring_source}
  LIBS waveedit_model technik_common)
if(NOT _waveedit_ring_source)
  target_compile_definitions(waveedit_engine_link_test PRIVATE ORVIX_ENGINE_PLAYS_EDITOR_RING)
endif()

# Fuzzed by scripts/fuzz (a clang build with -DORVIX_FUZZ=ON).
orvix_fuzzer(wave_file_fuzzer SOURCES wave_file_fuzzer.cpp wave_file_fuzz.cpp LIBS waveedit_model CORPUS wave_corpus)
