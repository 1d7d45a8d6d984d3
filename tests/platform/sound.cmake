# The sound service: WAV reading and recorded requests (no device in tests).
orvix_test(platform_sound_test SOURCES sound_test.cpp wave_fuzz.cpp LIBS platform_sound)

# libFuzzer target for the WAV reader, with clang only:
#   CXX=clang++ cmake -S . -B build-fuzz && cmake --build build-fuzz --target wave_fuzzer
#   build-fuzz/tests/platform/wave_fuzzer tests/platform/wave_corpus
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(wave_fuzzer wave_fuzzer.cpp wave_fuzz.cpp)
  target_compile_options(wave_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(wave_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(wave_fuzzer PRIVATE platform_sound)
endif()
