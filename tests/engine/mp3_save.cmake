# The editor's save of an MP3 song through the engine: a whole encode keeps the song's
# encoding and says why; a save killed at any moment (the real engine, killed) loses nothing.
# lame and ffmpeg (scripts/setup installs them) make the songs and read the results back.
orvix_test(engine_mp3_save_test SOURCES mp3_save_test.cpp LIBS technik_common)
add_dependencies(engine_mp3_save_test technik)
