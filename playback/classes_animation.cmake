# The control class "Animation": the visualisation, its export and its recordings, drawn by
# the animation library. An OBJECT library: the class registers itself at static
# initialisation.
add_library(playback_classes_animation OBJECT
  animation_control.cpp
  animation_control_poll.cpp
  animation_control_export.cpp
)
target_link_libraries(playback_classes_animation PUBLIC framework_control gfx_gc gfx_bitmap animation_library zun_kom
  core_link platform_kernel framework_messages)
