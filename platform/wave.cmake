# WAV files through libsndfile, shared by the sound service, the engine's decoder, the
# companion library and the wave editor.
pkg_check_modules(ORVIX_SNDFILE REQUIRED IMPORTED_TARGET GLOBAL sndfile)
add_library(platform_wave STATIC wave_file.cpp)
target_link_libraries(platform_wave PRIVATE PkgConfig::ORVIX_SNDFILE platform_fs)
