# TCP connections with time-outs.
add_library(platform_net STATIC socket.cpp)
