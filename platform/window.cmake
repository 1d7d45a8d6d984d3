# The window system: neutral window tree, queue, input and compositor, with the headless and
# X11 backends.
pkg_check_modules(ORVIX_X11 REQUIRED IMPORTED_TARGET x11 xext xcursor)
add_library(platform_window STATIC
  window_system.cpp message_queue.cpp input.cpp compositor.cpp pixel_rows.cpp
  backend_headless.cpp backend_x11.cpp)
target_link_libraries(platform_window PUBLIC platform_kernel platform_memory PRIVATE PkgConfig::ORVIX_X11)

# Texts as bytes, shown as UTF-8 where they are valid UTF-8, else as Windows-1252.
add_library(platform_text STATIC text_encoding.cpp)
target_link_libraries(platform_window PUBLIC platform_text)
