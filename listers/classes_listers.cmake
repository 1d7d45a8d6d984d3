# The shared lister base (a STATIC library the lister classes build on) and the control
# class "ArchivLister". The class is an OBJECT library: it registers itself at static
# initialisation, so its object must reach the program whole.
add_library(listers_base STATIC lister_control.cpp lister_keys.cpp lister_drag.cpp)
target_link_libraries(listers_base PUBLIC framework_control graphics_classes_list_view models_base)

add_library(listers_classes_archiv OBJECT archiv_lister.cpp)
target_link_libraries(listers_classes_archiv PUBLIC listers_base models_folder)
