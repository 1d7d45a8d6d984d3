# Message texts and message boxes: above the control framework (the text table is a
# control), so not part of the `gfx` umbrella.
add_library(graphics_messages STATIC message_texts.cpp message_box.cpp)
target_link_libraries(graphics_messages PUBLIC framework_control platform_message_box)
