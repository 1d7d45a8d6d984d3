# The wave editor's edit operations, undo and the marked range.
orvix_test(waveedit_edit_test SOURCES edit_operations_test.cpp marked_range_test.cpp LIBS waveedit_edit)
