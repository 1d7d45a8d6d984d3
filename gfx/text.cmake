# Fonts and text: FreeType through fontconfig.
pkg_check_modules(ORVIX_FONTS REQUIRED IMPORTED_TARGET freetype2 fontconfig)
add_library(gfx_text STATIC font.cpp font_match.cpp text.cpp text_wrap.cpp)
target_link_libraries(gfx_text PUBLIC gfx_gc platform_text PRIVATE PkgConfig::ORVIX_FONTS)
