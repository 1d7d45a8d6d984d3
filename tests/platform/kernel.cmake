orvix_test(kernel_test SOURCES kernel_test.cpp LIBS platform_kernel)
