# The wave editor's MP3 song saved twice without a load between: the second save keeps the
# frames the first one wrote (lame and ffmpeg make the song).
orvix_test(engine_editor_resave_test SOURCES editor_resave_test.cpp LIBS technik_common waveedit_edit)
