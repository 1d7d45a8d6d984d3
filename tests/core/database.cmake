orvix_test(database_test
  SOURCES database_reader_test.cpp control_database_test.cpp database_corpus_test.cpp database_fuzz.cpp
  LIBS core_data)

# libFuzzer target over the same check, with clang only:
#   CXX=clang++ cmake -S . -B build-fuzz && cmake --build build-fuzz --target database_fuzzer
#   build-fuzz/tests/core/database_fuzzer -close_fd_mask=1 tests/core/database_corpus
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(database_fuzzer database_fuzzer.cpp database_fuzz.cpp)
  target_compile_options(database_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(database_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(database_fuzzer PRIVATE core_data)
endif()
