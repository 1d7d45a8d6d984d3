# The price of a bare periodic wake-up beside the player's idle figure, and the wake-ups of a
# running program and its engines.
add_executable(wake_bench wake_bench.cpp process_tree.cpp)
