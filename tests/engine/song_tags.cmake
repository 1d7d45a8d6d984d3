# Song tags and exact MP3 lengths through the writers, the convert jobs and the wave
# editor's save; ffprobe (scripts/setup installs ffmpeg) reads the files back.
orvix_test(engine_song_tags_test SOURCES song_tags_test.cpp LIBS technik_common waveedit_edit)
