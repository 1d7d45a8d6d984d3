# The wave editor's view: geometry, zoom and scrolling, the peak cache and the wave rows,
# the envelope rows, track headers, overlays and the play cursor.
add_library(waveedit_view STATIC
  wave_view.cpp peak_cache.cpp wave_render.cpp view_pixels.cpp track_headers.cpp play_cursor.cpp)
target_link_libraries(waveedit_view PUBLIC waveedit_model)
