# The equalizer curve's picture: a full rendering and a drag step of a 240 x 140 slider.
find_package(benchmark REQUIRED)
add_executable(spline_slider_bench spline_slider_bench.cpp)
target_link_libraries(spline_slider_bench PRIVATE playback_classes_sound benchmark::benchmark)
