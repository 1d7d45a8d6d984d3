orvix_test(core_files_test
  SOURCES string_utils_test.cpp shown_name_test.cpp path_utils_test.cpp file_listing_test.cpp random_generator_test.cpp
  LIBS core_files)
