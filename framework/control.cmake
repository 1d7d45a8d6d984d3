# Control framework core: event records, control record, control manager, property writes
# and triggers, calls, groups, persistent values and the class registry. Persistent values
# live here, not in core/, because the create step and delete_controls call them and they
# call back into the control: one target keeps that cycle inside.
add_library(framework_control STATIC
  event.cpp
  framework_links.cpp
  class_registry.cpp
  control.cpp
  control_properties.cpp
  control_calls.cpp
  control_events.cpp
  control_group.cpp
  control_manager.cpp
  persistent_values.cpp
  script_control.cpp
)
target_link_libraries(framework_control PUBLIC core_data core_files platform_fs platform_message_box)

# The control's own drawing on its window's back buffer (dimming, repaint requests).
add_library(framework_control_drawing STATIC control_drawing.cpp)
target_link_libraries(framework_control_drawing PUBLIC framework_control gfx_gc)
