# Message texts and message boxes. Their text table is a control, so they stand on the
# framework's floor, above the drawing core.
add_library(framework_messages STATIC message_texts.cpp message_box.cpp failure_cause.cpp)
target_link_libraries(framework_messages PUBLIC framework_control platform_message_box)
