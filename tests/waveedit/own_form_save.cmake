# A WAV song of another form than the editor's saved after edits: its form, chunks and the
# samples the edits left alone come back (libsndfile makes and reads the songs, sox reads the
# results back).
orvix_test(waveedit_own_form_save_test SOURCES own_form_save_test.cpp LIBS waveedit_edit PkgConfig::ORVIX_SNDFILE)
