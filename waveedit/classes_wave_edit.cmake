# The control class "WaveEdit", with the envelope point editing and the sample drop that its
# mouse handlers drive. An OBJECT library: the class registers itself at static
# initialisation, so its object must reach the program whole.
add_library(waveedit_classes_wave_edit OBJECT
  wave_edit_control.cpp
  wave_edit_mouse.cpp
  wave_edit_keys.cpp
  envelope_editing.cpp
  sample_drop.cpp
)
target_link_libraries(waveedit_classes_wave_edit PUBLIC waveedit_edit waveedit_view waveedit_model framework_control
  framework_previous_version framework_messages gfx_gc gfx_text gfx_bitmap platform_window platform_fs
  platform_message_box core_link)
