# The default player script with the real command hub: fade lists and a playlist that plays nothing.
pkg_check_modules(ORVIX_PLAYER_SCRIPT_PYTHON REQUIRED IMPORTED_TARGET python3-embed)
orvix_test(playback_player_script_test
  SOURCES player_script_test.cpp
  LIBS playback_classes_player_command app_python framework_classes_scene framework_windows core_link
       platform_dialogs platform_kernel PkgConfig::ORVIX_PLAYER_SCRIPT_PYTHON)
