# The animation library: a static library behind the platform fence. It draws through the
# window system's screen functions and reads the engine's samples through the callbacks the
# program hands it.
add_library(animation_library STATIC
  animation.cpp
  animation_state.cpp
  visualisation.cpp
  color_table.cpp
  picture_file.cpp
  sound_block.cpp
  avi_writer.cpp
  record.cpp
)
target_link_libraries(animation_library PUBLIC platform_window platform_fs)
