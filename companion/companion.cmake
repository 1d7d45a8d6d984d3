# The companion library "zun_kom", built into the program folder; the program and the engine
# programs load it from there.
add_library(zun_kom SHARED zun_kom.cpp sound_duration.cpp)
target_link_libraries(zun_kom PRIVATE platform_kernel platform_fs audio_decode)
target_link_options(zun_kom PRIVATE -Wl,--exclude-libs,ALL)
set_target_properties(zun_kom PROPERTIES CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden)
orvix_program_library(zun_kom)
