# CD table of contents and disc id.
add_library(models_cd STATIC cd_toc.cpp)
target_link_libraries(models_cd PUBLIC core_files platform_fs)
