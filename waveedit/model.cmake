# The wave editor's model: samples and song, WAV files, the mixer, and the link that streams
# the mix to the engine through the ring "ZUN_EDIT_MEMORY".
# WAV files of other rates are resampled to the editor's 44100 Hz (platform/resampler).
# A whole save keeps a WAV song's own form, writing its changed samples through libsndfile.
# Its cue points move with their sound (cue_points).
add_library(waveedit_model STATIC edit_model.cpp wave_file.cpp riff_layout.cpp song_edit.cpp save_plan.cpp changed_sound.cpp wave_splice.cpp cue_points.cpp mixdown.cpp
  editor_engine_link.cpp work_files.cpp)
target_link_libraries(waveedit_model PUBLIC core_link platform_fs platform_kernel platform_memory platform_wave
  PRIVATE PkgConfig::ORVIX_SAMPLERATE PkgConfig::ORVIX_SNDFILE)
# The mixer's inner loop is plain selects over floats: without traps to keep and with the full
# cost model the compiler turns it into vector code in every build type.
# The cost model option is g++'s own (clang builds the fuzz targets).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set_source_files_properties(mixdown.cpp PROPERTIES COMPILE_OPTIONS "-fno-trapping-math;-fvect-cost-model=dynamic")
else()
  set_source_files_properties(mixdown.cpp PROPERTIES COMPILE_OPTIONS "-fno-trapping-math")
endif()
