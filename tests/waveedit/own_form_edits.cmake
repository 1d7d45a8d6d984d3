# The own-form save's plan from an edit value, and what a save keeps of a song: fades at its
# own width, the bytes after its RIFF body, a sampler's loops.
orvix_test(waveedit_own_form_edits_test SOURCES own_form_edits_test.cpp LIBS waveedit_edit PkgConfig::ORVIX_SNDFILE)
