if(TARGET gfx_file_dialog)
  orvix_test(gfx_file_dialog_test SOURCES file_dialog_test.cpp LIBS gfx_file_dialog)
endif()
