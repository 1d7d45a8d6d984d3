# Presenting a window through the window system beside a bare XShmPutImage (private Xvfb).
pkg_check_modules(ORVIX_BENCH_X11 REQUIRED IMPORTED_TARGET x11 xext)
add_executable(window_bench window_bench.cpp)
target_link_libraries(window_bench PRIVATE platform_window orvix_xvfb PkgConfig::ORVIX_BENCH_X11)
