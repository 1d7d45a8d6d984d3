# The control class "ScriptedLister": a lister whose rows a script supplies. An OBJECT
# library: the class registers itself at static initialisation, so its object must reach
# the program whole.
add_library(listers_classes_scripted OBJECT scripted_lister.cpp)
target_link_libraries(listers_classes_scripted PUBLIC listers_base models_scripted)
