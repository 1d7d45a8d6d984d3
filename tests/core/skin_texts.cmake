# The default skin's texts against its two text tables.
orvix_test(skin_texts_test SOURCES skin_texts_test.cpp)
