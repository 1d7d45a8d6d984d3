orvix_test(gfx_sprite_test SOURCES sprite_test.cpp screen_double.cpp LIBS gfx_sprite)
