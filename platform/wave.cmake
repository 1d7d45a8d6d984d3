# The RIFF WAVE header reader, shared by the sound service and the companion library.
add_library(platform_wave STATIC wave_file.cpp)
