# The wave editor's edit operations, undo and the marked range with its mouse protocol.
add_library(waveedit_edit STATIC
  edit_operations.cpp
  edit_segments.cpp
  edit_undo.cpp
  edit_view_link.cpp
  marked_range.cpp
)
target_link_libraries(waveedit_edit PUBLIC waveedit_model waveedit_view)
