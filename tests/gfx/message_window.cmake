if(TARGET gfx_message_window)
  orvix_test(gfx_message_window_test SOURCES message_window_test.cpp LIBS gfx_message_window)
endif()
