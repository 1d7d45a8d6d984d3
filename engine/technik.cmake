# The engine programs "technik" and "technik2", built into the program folder. They find the
# companion library beside them.
add_library(technik_common STATIC
  technik/job_reader.cpp technik/song_player.cpp technik/engine_loop.cpp technik/message_client.cpp
  technik/long_jobs.cpp technik/editor_ring.cpp technik/stream_source.cpp technik/deck.cpp
  technik/song_opener.cpp technik/engine_lock.cpp technik/open_cancel.cpp)
# The player converts rates and speeds through libsamplerate.
pkg_check_modules(ORVIX_SAMPLERATE REQUIRED IMPORTED_TARGET samplerate)
target_link_libraries(technik_common PUBLIC zun_kom platform_kernel core_link audio_decode audio_cd audio_output
  core_http PkgConfig::ORVIX_MPG123 PkgConfig::ORVIX_SAMPLERATE Threads::Threads)

add_executable(technik technik/main.cpp)
target_link_libraries(technik PRIVATE technik_common)
set_target_properties(technik PROPERTIES BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN")
orvix_program_executable(technik)

add_executable(technik2 technik2/main.cpp)
target_link_libraries(technik2 PRIVATE technik_common)
set_target_properties(technik2 PROPERTIES BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN")
orvix_program_executable(technik2)
