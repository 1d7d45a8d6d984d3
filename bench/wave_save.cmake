# The wave editor's save of a WAV song in its own form: an hour-long 24-bit 48 kHz song loaded
# alone, and loaded, changed whole and saved, each in a process of its own (peak RSS, time).
pkg_check_modules(ORVIX_BENCH_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
add_executable(wave_save_bench wave_save_bench.cpp)
target_link_libraries(wave_save_bench PRIVATE waveedit_model PkgConfig::ORVIX_BENCH_SNDFILE)
