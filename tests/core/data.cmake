orvix_test(data_node_test SOURCES data_node_test.cpp LIBS core_data)
