# The window system, headless and under a private Xvfb.
orvix_test(window_test SOURCES window_test.cpp LIBS platform_window)
orvix_test(window_x11_test SOURCES window_x11_test.cpp LIBS platform_window orvix_xvfb)
orvix_test(clipboard_x11_test SOURCES clipboard_x11_test.cpp LIBS platform_window orvix_xvfb orvix_x_input)
orvix_test(pixel_rows_test SOURCES pixel_rows_test.cpp LIBS platform_window)
orvix_test(pixel_memory_test SOURCES pixel_memory_test.cpp LIBS platform_memory)
