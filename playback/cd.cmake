# CD table of contents and disc id.
add_library(playback_model_cd STATIC cd_toc.cpp)
target_link_libraries(playback_model_cd PUBLIC core_files platform_fs)
