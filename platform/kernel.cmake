# Kernel objects: shared memory, named events, the instance lock, processes,
# the window registry and the main-thread request queue.
add_library(platform_kernel STATIC
  shared_memory.cpp shared_sync.cpp named_event.cpp instance_lock.cpp process.cpp program_output.cpp
  main_thread.cpp window_registry.cpp)
target_link_libraries(platform_kernel PUBLIC Threads::Threads rt)
