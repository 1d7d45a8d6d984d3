# Start to first painted main window on the default skin, beside a bare Xlib window painted
# by the same probe, under a private Xvfb: `build/bench/startup_bench [runs]`; with
# `--big-list ENTRIES`, the player's processes followed until they settle, beside mpv; with
# `--skip ENTRIES`, Play on a big list of missing songs, the message channel asked meanwhile.
pkg_check_modules(ORVIX_BENCH_STARTUP_X11 REQUIRED IMPORTED_TARGET x11)
add_executable(startup_bench startup_bench.cpp process_tree.cpp)
target_link_libraries(startup_bench PRIVATE orvix_xvfb technik_common PkgConfig::ORVIX_BENCH_STARTUP_X11)
target_compile_definitions(startup_bench PRIVATE ORVIX_PROGRAM_DIR="${ORVIX_PROGRAM_DIR}")
add_dependencies(startup_bench orvix)
