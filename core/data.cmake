# Data node, control database, database files and locale texts.
add_library(core_data STATIC
  data_node.cpp
)
