# Language selection: the text table and help file of the chosen language.
add_library(app_language STATIC language.cpp)
target_link_libraries(app_language PUBLIC core_files platform_fs)

# Registry keys and file-type registration; reads the options control.
add_library(app_file_types STATIC registry_key.cpp file_types.cpp desktop_link.cpp)
target_link_libraries(app_file_types PUBLIC platform_registry platform_fs platform_kernel framework_control core_files)

# Start-up and shutdown, single instance and hand-over, start-up chores.
add_library(app_startup STATIC startup.cpp startup_chores.cpp single_instance.cpp)
target_link_libraries(app_startup PUBLIC
  app_file_types app_language app_python app_script_module_kiv app_commander app_update
  framework_classes_scene framework_windows framework_control gfx_text
  gfx_message_window gfx_file_dialog framework_messages
  models_playlist core_link platform_window platform_kernel platform_message_box platform_fs zun_kom)
