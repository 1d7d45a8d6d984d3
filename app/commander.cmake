# The global commander, bound to the control manager (above the framework).
add_library(app_commander STATIC commander_manager.cpp)
target_link_libraries(app_commander PUBLIC core_link framework)
