orvix_test(playback_cddb_test
  SOURCES cddb_test.cpp cddb_lookup_test.cpp cddb_corpus_test.cpp cddb_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/tests/core/http_test_server.cpp
  LIBS models_cddb core_link)

# Fuzzed by scripts/fuzz (a clang build with -DORVIX_FUZZ=ON).
orvix_fuzzer(cddb_fuzzer SOURCES cddb_fuzzer.cpp cddb_fuzz.cpp LIBS models_cddb CORPUS cddb_corpus)
