# The price of a bare periodic wake-up, beside the player's idle figure.
add_executable(wake_bench wake_bench.cpp)
