# A WAV song saved after edits keeps its form, its chunks and the samples the edits left alone;
# its cue points move with their sound (libsndfile makes and reads the songs, sox reads the
# results back). With the effects on, the engine stand-in shapes the mix in-process.
orvix_test(waveedit_own_form_save_test SOURCES own_form_save_test.cpp LIBS waveedit_edit technik_common
  PkgConfig::ORVIX_SNDFILE)
