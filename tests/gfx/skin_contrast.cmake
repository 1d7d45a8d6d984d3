# The default skin's label colours against the pictures they are drawn on.
orvix_test(gfx_skin_contrast_test SOURCES skin_contrast_test.cpp LIBS gfx_bitmap core_data)
