# Drawing: full-window blits and back-buffer pastes beside memcpy of the same bytes, and text
# drawing in glyphs per second.
find_package(benchmark REQUIRED)
add_executable(graphics_bench graphics_bench.cpp)
target_link_libraries(graphics_bench PRIVATE gfx benchmark::benchmark)
if(TARGET platform_window)
  # Blits go to a window of the headless backend.
  target_link_libraries(graphics_bench PRIVATE platform_window)
  target_compile_definitions(graphics_bench PRIVATE ORVIX_BENCH_WINDOW=1)
else()
  target_sources(graphics_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/gfx/screen_double.cpp)
endif()
