# The control class "ExplorerLister". An OBJECT library: the class registers itself at static
# initialisation, so its object must reach the program whole.
add_library(listers_classes_explorer OBJECT explorer_lister.cpp)
target_link_libraries(listers_classes_explorer PUBLIC listers_base models_explorer)
