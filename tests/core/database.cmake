orvix_test(database_test
  SOURCES database_reader_test.cpp control_database_test.cpp database_corpus_test.cpp database_fuzz.cpp
  LIBS core_data)

# Fuzzed by scripts/fuzz (a clang build with -DORVIX_FUZZ=ON).
orvix_fuzzer(database_fuzzer SOURCES database_fuzzer.cpp database_fuzz.cpp LIBS core_data CORPUS database_corpus)
