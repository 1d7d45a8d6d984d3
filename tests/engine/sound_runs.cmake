# The runs of changed sound in an edit, found between the stretches it kept.
orvix_test(engine_sound_runs_test SOURCES sound_runs_test.cpp LIBS technik_common)
