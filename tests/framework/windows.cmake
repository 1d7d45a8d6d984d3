# Native windows, the window procedure, event delivery and the scaler.
orvix_test(framework_windows_test SOURCES windows_test.cpp window_scaler_test.cpp LIBS framework_windows)
