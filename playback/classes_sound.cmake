# The control classes "SplineSlider" (the equalizer curve) and "SoundControl" (presets,
# effects and switches sent to the engine). An OBJECT library: the classes register
# themselves at static initialisation.
add_library(playback_classes_sound OBJECT
  spline_slider_control.cpp
  spline_slider_drawing.cpp
  sound_control.cpp
)
target_link_libraries(playback_classes_sound PUBLIC framework_control gfx_gc gfx_bitmap platform_window zun_kom core_link
  platform_kernel)
