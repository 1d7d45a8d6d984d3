# The editor's round trip against a model: random steps (a fixed set of seeds) and a table of
# cases, each save held against what the steps' definitions say. lame, ffmpeg and mpg123 make
# and read back the MP3 songs; the engine's jobs run in-process.
orvix_test(waveedit_round_trip_test SOURCES round_trip_test.cpp round_trip_model.cpp round_trip_mp3.cpp LIBS waveedit_edit
  technik_common PkgConfig::ORVIX_SNDFILE)
