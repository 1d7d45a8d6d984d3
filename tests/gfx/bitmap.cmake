orvix_test(gfx_bitmap_test SOURCES bitmap_test.cpp LIBS gfx_bitmap)
orvix_test(gfx_bmp_file_test SOURCES bmp_file_test.cpp bmp_fuzz.cpp LIBS gfx_bitmap)

# Run by hand from a clang build with -DORVIX_FUZZ=ON, the corpus named by its full path:
#   build-fuzz/tests/gfx/bmp_fuzzer $PWD/tests/gfx/bmp_corpus
orvix_fuzzer(bmp_fuzzer SOURCES bmp_fuzzer.cpp bmp_fuzz.cpp LIBS gfx_bitmap CORPUS bmp_corpus)
orvix_test(gfx_cursor_file_test SOURCES cursor_file_test.cpp LIBS gfx_bitmap)
