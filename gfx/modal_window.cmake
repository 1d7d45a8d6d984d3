# The modal-window frame the drawn message box and file dialogs share.
if(TARGET platform_window)
  add_library(gfx_modal_window STATIC modal_window.cpp)
  target_link_libraries(gfx_modal_window PUBLIC gfx_gc platform_window)
endif()
