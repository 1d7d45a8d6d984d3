# The engine stand-in's sound: decoding and the player. MP3 fixtures are encoded by the test
# itself with libmp3lame.
orvix_test(engine_audio_test SOURCES audio_test.cpp ${CMAKE_SOURCE_DIR}/tests/core/http_test_server.cpp
  LIBS technik_common mp3lame)
orvix_test(engine_loop_test SOURCES engine_loop_test.cpp LIBS technik_common)
