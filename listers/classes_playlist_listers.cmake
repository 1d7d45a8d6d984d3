# The control classes "PlaylistFileLister" (the current playlist) and "PlaylistLister" (the
# playlist files of a folder). An OBJECT library: the classes register themselves at static
# initialisation, so their objects must reach the program whole.
add_library(listers_classes_playlist OBJECT playlist_file_lister.cpp playlist_lister.cpp)
target_link_libraries(listers_classes_playlist PUBLIC listers_base models_playlist_file
  models_playlist models_folder core_data)
