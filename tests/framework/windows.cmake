# Rebuilt by helper H from the build tree after an accidental deletion: compare with your own.
orvix_test(framework_windows_test SOURCES windows_test.cpp window_scaler_test.cpp LIBS framework_windows)
