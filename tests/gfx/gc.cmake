# The screen double stands in for the window system's screen output (platform/screen.h).
orvix_test(gfx_gc_test SOURCES gc_test.cpp screen_double.cpp LIBS gfx_gc)
