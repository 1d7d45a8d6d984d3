# Paths, files, drives and CD drives.
add_library(platform_fs STATIC
  paths.cpp
  user_folders.cpp
  file_system.cpp
  trash.cpp
  cd_drive.cpp
  cd_drive_simulated.cpp
  cd_drive_linux.cpp
)
