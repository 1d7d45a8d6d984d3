# The engine stand-in's sound: decoding and the player. MP3 fixtures are encoded by the test
# itself with libmp3lame.
orvix_test(engine_audio_test SOURCES audio_test.cpp ${CMAKE_SOURCE_DIR}/tests/core/http_test_server.cpp
  LIBS technik_common mp3lame)
orvix_test(engine_loop_test SOURCES engine_loop_test.cpp ${CMAKE_SOURCE_DIR}/tests/core/http_test_server.cpp
  LIBS technik_common)
# The output format and its capture file; capture_file.* reads it back and measures tones.
pkg_check_modules(ORVIX_TEST_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
add_library(engine_capture_file STATIC capture_file.cpp)
target_include_directories(engine_capture_file PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(engine_capture_file PUBLIC PkgConfig::ORVIX_TEST_SNDFILE)
orvix_test(carried_words_test SOURCES carried_words_test.cpp LIBS audio_carried_words)
orvix_test(engine_output_test SOURCES output_test.cpp LIBS technik_common engine_capture_file)
orvix_test(engine_resampler_test SOURCES resampler_test.cpp LIBS technik_common engine_capture_file)
orvix_test(engine_fade_test SOURCES fade_test.cpp LIBS technik_common engine_capture_file)
# Every WAV form, written by the test itself with libsndfile, through the decoder and
# SoundDuration.
orvix_test(engine_wave_forms_test SOURCES wave_forms_test.cpp LIBS audio_decode zun_kom PkgConfig::ORVIX_SNDFILE)
orvix_test(engine_failure_test SOURCES failure_test.cpp ${CMAKE_SOURCE_DIR}/tests/core/http_test_server.cpp
  LIBS technik_common mp3lame)
# Edited MP3 songs saved by copying the frames an edit did not reach; ffmpeg and lame make
# some of the songs and decode the results as other players do.
orvix_test(engine_mp3_splice_test SOURCES mp3_splice_test.cpp LIBS technik_common)
