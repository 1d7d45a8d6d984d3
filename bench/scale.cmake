# The figures of scripts/bench that run ORVIX's own code: playlist fill and insert, write_m3u,
# the wave mixdown and the MP3 encoder (`scale_bench FIGURE ARGUMENT`, in a scratch folder).
add_executable(scale_bench scale_bench.cpp)
target_link_libraries(scale_bench PRIVATE models_playlist_file framework_control waveedit_model
  audio_output audio_decode)
