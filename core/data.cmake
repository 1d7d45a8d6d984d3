# Data node, control database, database files and locale texts.
add_library(core_data STATIC
  data_node.cpp
  control_database.cpp
  database_reader.cpp
  fatal_error.cpp
)
target_link_libraries(core_data PUBLIC platform_message_box platform_fs)
