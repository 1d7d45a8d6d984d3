# The Window, Szene and SzeneManager control classes with the start-up and about windows.
# An OBJECT library: each class registers itself at static initialisation.
add_library(framework_classes_scene OBJECT
  window_control.cpp
  window_control_commands.cpp
  startup_window.cpp
  szene.cpp
  szene_geometry.cpp
  szene_manager.cpp
)
target_link_libraries(framework_classes_scene PUBLIC
  framework_windows framework_layout framework_blender gfx_text platform_sound platform_message_box
  PRIVATE core_data core_files platform_fs)
