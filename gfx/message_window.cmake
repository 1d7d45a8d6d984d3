# The drawn message box: a modal window of the window system, drawn with our text renderer.
if(TARGET platform_window)
  add_library(gfx_message_window STATIC message_box_window.cpp)
  target_link_libraries(gfx_message_window PUBLIC gfx_modal_window gfx_text platform_window platform_message_box)
endif()
