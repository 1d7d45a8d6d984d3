orvix_test(database_test
  SOURCES database_reader_test.cpp control_database_test.cpp database_corpus_test.cpp database_fuzz.cpp
  LIBS core_data)

# Run by hand from a clang build with -DORVIX_FUZZ=ON, the corpus named by its full path:
#   build-fuzz/tests/core/database_fuzzer -close_fd_mask=1 $PWD/tests/core/database_corpus
orvix_fuzzer(database_fuzzer SOURCES database_fuzzer.cpp database_fuzz.cpp LIBS core_data)
