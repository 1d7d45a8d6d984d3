# Rebuilt by helper H from the build tree after an accidental deletion: compare with your own.
orvix_test(window_test SOURCES window_test.cpp LIBS platform_window)
orvix_test(window_x11_test SOURCES window_x11_test.cpp LIBS platform_window)
