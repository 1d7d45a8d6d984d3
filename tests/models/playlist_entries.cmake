# The playlist document's entries by key.
orvix_test(models_playlist_entries_test SOURCES playlist_entries_test.cpp LIBS models_playlist)
