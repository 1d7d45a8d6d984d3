# The wave view: one full redraw of a ten-minute stereo song at three zooms, and building the
# peak pyramid of that song.
find_package(benchmark REQUIRED)
add_executable(wave_view_bench wave_view_bench.cpp)
target_link_libraries(wave_view_bench PRIVATE waveedit_view benchmark::benchmark)
