# The wave editor's copy across loads of other songs, MP3 and WAV, read back by ffmpeg.
orvix_test(engine_editor_clipboard_test SOURCES editor_clipboard_test.cpp LIBS technik_common waveedit_edit)
