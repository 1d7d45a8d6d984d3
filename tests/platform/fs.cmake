orvix_test(platform_fs_test
  SOURCES paths_test.cpp user_folders_test.cpp file_system_test.cpp previous_version_test.cpp temporary_record_test.cpp
  cd_drive_test.cpp
  cd_media_watch_test.cpp
  LIBS platform_fs platform_cd_audio)
# The writer's thread alone: built quickly for the thread sanitizer (scripts/sanitize).
orvix_test(platform_background_writes_test SOURCES background_writes_test.cpp LIBS platform_fs)
