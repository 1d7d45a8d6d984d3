# The tag chunks a WAV song keeps through the editor's load and save, read back by the
# engine's own tag reader.
orvix_test(waveedit_kept_chunks_test SOURCES kept_chunks_test.cpp LIBS waveedit_edit technik_common)
