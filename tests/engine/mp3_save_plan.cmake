# The MP3 save's plan, checked directly: what a save copies and encodes anew, and why, for
# small edits of short songs that lame makes.
orvix_test(engine_mp3_save_plan_test SOURCES mp3_save_plan_test.cpp LIBS technik_common)
