# The sound service (start-up sound): WAV files to the ALSA "default" device.
pkg_check_modules(ORVIX_ALSA REQUIRED IMPORTED_TARGET alsa)
add_library(platform_sound STATIC sound.cpp sound_alsa.cpp)
target_link_libraries(platform_sound PUBLIC platform_wave)
target_link_libraries(platform_sound PRIVATE platform_fs PkgConfig::ORVIX_ALSA Threads::Threads)
