# The cross-fade plug-in: "crossfade.so" in the program folder ("Blender = crossfade.dll").
add_library(blender_crossfade MODULE crossfade.cpp)
set_target_properties(blender_crossfade PROPERTIES PREFIX "" OUTPUT_NAME crossfade
  CXX_VISIBILITY_PRESET hidden)
orvix_program_library(blender_crossfade)
