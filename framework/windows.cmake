# Native windows and event routing: window classes and creation, the window procedure,
# event delivery to controls, the window scaler and the progress event filter.
add_library(framework_windows STATIC
  native_window.cpp
  window_map.cpp
  window_procedure.cpp
  event_delivery.cpp
  window_scaler.cpp
  progress_event_filter.cpp
)
target_link_libraries(framework_windows PUBLIC framework_control framework_control_drawing platform_window gfx_text
  PRIVATE core_link platform_fs gfx_modal_window)

# The previous version of a file saved over goes to the trash first; a box from the text
# table says when it cannot.
add_library(framework_previous_version STATIC previous_version.cpp)
target_link_libraries(framework_previous_version PUBLIC framework_control
  PRIVATE framework_windows framework_messages platform_fs)
