# The animation library: films, colour tables, the sample ring, the drawing, keys and reports,
# live frames in a headless window, recordings and the export.
orvix_test(animation_library_test
  SOURCES avi_writer_test.cpp visualisation_test.cpp library_test.cpp picture_test.cpp picture_fuzz.cpp
  LIBS animation_library platform_window platform_fs)
# The engine's export feed: songs decoded block by block into the sample ring.
orvix_test(animation_export_feed_test SOURCES export_feed_test.cpp LIBS technik_common)
# Fuzzed by scripts/fuzz (a clang build with -DORVIX_FUZZ=ON).
orvix_fuzzer(picture_fuzzer SOURCES picture_fuzzer.cpp picture_fuzz.cpp LIBS animation_library CORPUS picture_corpus)
