# The file dialogs (platform service, owner window through its drawing context), the dialog
# title from the text table, and the repaint of all windows after a dialog.
target_link_libraries(playback_classes_player_command PRIVATE platform_dialogs framework_messages gfx_gc
  framework_windows)
