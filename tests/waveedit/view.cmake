# The wave view: geometry and ranges, the peak cache, the wave rows, envelope rows, headers
# and the play cursor, drawn into a surface of the test's own.
orvix_test(waveedit_view_test
  SOURCES wave_view_test.cpp peak_cache_test.cpp wave_render_test.cpp track_headers_test.cpp
  LIBS waveedit_view)
