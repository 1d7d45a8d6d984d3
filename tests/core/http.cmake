orvix_test(url_test SOURCES url_test.cpp LIBS core_http)
orvix_test(worker_thread_test SOURCES worker_thread_test.cpp LIBS core_http)
orvix_test(http_test SOURCES http_test.cpp http_test_server.cpp LIBS core_http)
