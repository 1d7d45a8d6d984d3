# WAV files through libsndfile, shared by the sound service, the engine's decoder, the
# companion library and the wave editor.
pkg_check_modules(ORVIX_SNDFILE REQUIRED IMPORTED_TARGET GLOBAL sndfile)
add_library(platform_wave STATIC wave_file.cpp resampler.cpp)
# Other rates are brought to the editor's and back with libsamplerate.
pkg_check_modules(ORVIX_SAMPLERATE REQUIRED IMPORTED_TARGET GLOBAL samplerate)
target_link_libraries(platform_wave PRIVATE PkgConfig::ORVIX_SNDFILE PkgConfig::ORVIX_SAMPLERATE platform_fs)
