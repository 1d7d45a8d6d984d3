orvix_test(registry_test SOURCES registry_test.cpp LIBS platform_registry)
