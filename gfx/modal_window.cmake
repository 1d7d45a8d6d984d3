# The modal-window frame the drawn message box and file dialogs share, and their words.
if(TARGET platform_window)
  add_library(gfx_modal_window STATIC modal_window.cpp box_words.cpp)
  target_link_libraries(gfx_modal_window PUBLIC gfx_gc platform_window)
endif()
