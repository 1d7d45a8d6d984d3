# The engine link: job and status texts, the shared block and message server, the engine
# processes, and the commander's server (bound to the control manager in app_commander).
# The companion library is linked as the program imports it.

add_library(core_link STATIC
  engine_job.cpp
  shared_pointer.cpp
  ipc_server.cpp
  engine_processes.cpp
  commander.cpp
)
target_link_libraries(core_link PUBLIC zun_kom platform_kernel platform_message_box core_files core_data)
