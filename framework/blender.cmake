# The blend plug-in loader and the blend protocol.
add_library(framework_blender STATIC blender.cpp)
target_link_libraries(framework_blender PUBLIC gfx_gc PRIVATE core_files platform_window ${CMAKE_DL_LIBS})
