# Where an edit that changes an MP3 song's length by part of a frame is placed on its frames.
orvix_test(engine_edit_edges_test SOURCES edit_edges_test.cpp LIBS technik_common)
