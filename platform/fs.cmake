# Paths, files, drives and CD drives (tables of contents of devices and disc images through
# libcdio; their audio through libcdio's paranoia in platform_cd_audio).
pkg_check_modules(ORVIX_CDIO REQUIRED IMPORTED_TARGET GLOBAL libcdio)
pkg_check_modules(ORVIX_CDIO_PARANOIA REQUIRED IMPORTED_TARGET GLOBAL libcdio_cdda libcdio_paranoia)

add_library(platform_fs STATIC
  paths.cpp
  user_folders.cpp
  file_system.cpp
  temporary_record.cpp
  settings_trouble.cpp
  background_writes.cpp
  trash.cpp
  cd_drive.cpp
  cd_drive_simulated.cpp
  cd_drive_cdio.cpp
  cd_drive_linux.cpp
  cdio_handle.cpp
  cd_media_watch.cpp
)
target_link_libraries(platform_fs PUBLIC Threads::Threads PRIVATE PkgConfig::ORVIX_CDIO platform_text)

add_library(platform_cd_audio STATIC cd_audio_cdio.cpp)
target_link_libraries(platform_cd_audio PUBLIC platform_fs PRIVATE PkgConfig::ORVIX_CDIO_PARANOIA PkgConfig::ORVIX_CDIO)
