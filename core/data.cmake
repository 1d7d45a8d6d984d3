# Data node, control database, database files and locale texts, and the diagnostic line.
add_library(core_data STATIC
  log_line.cpp
  data_node.cpp
  control_database.cpp
  database_reader.cpp
  fatal_error.cpp
)
target_link_libraries(core_data PUBLIC platform_message_box platform_fs)
