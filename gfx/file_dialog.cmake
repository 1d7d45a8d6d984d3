# The drawn open, save and folder dialogs, installed into the platform dialog service.
if(TARGET platform_window)
  add_library(gfx_file_dialog STATIC file_dialog_browser.cpp file_dialog_window.cpp)
  target_link_libraries(gfx_file_dialog PUBLIC gfx_modal_window gfx_text core_files platform_window platform_dialogs
                                               platform_message_box platform_fs)
endif()
