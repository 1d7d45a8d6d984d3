# The edit box class "EDIT" that the in-place edits copy.
add_library(gfx_edit_box STATIC edit_box.cpp)
target_link_libraries(gfx_edit_box PUBLIC gfx_text gfx_gc platform_window)
