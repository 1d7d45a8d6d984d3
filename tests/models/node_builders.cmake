# The tree-node builders.
orvix_test(trees_node_builder_test
  SOURCES node_builder_test.cpp playlist_node_builder_test.cpp
  LIBS models_node_builder framework_control)
