orvix_test(gfx_text_test SOURCES text_test.cpp screen_double.cpp LIBS gfx_text)
orvix_test(gfx_font_fallback_test SOURCES font_fallback_test.cpp screen_double.cpp LIBS gfx_text)
