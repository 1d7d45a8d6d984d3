orvix_test(gfx_bitmap_test SOURCES bitmap_test.cpp LIBS gfx_bitmap)
