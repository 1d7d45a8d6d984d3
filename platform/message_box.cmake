# Message-box service.
add_library(platform_message_box STATIC message_box_headless.cpp)
