# Parsers of outside input without a fuzz target of their own folder: each check aborts when
# its parser breaks a promise on arbitrary bytes. The checked-in corpora replay as plain
# tests; scripts/fuzz runs the targets (a clang build with -DORVIX_FUZZ=ON).
set(_fuzz_checks http_head_fuzz.cpp job_text_fuzz.cpp color_table_fuzz.cpp cd_toc_fuzz.cpp record_fuzz.cpp
                 registry_store_fuzz.cpp)
set(_fuzz_libs core_http technik_common animation_library platform_fs platform_registry)
orvix_test(fuzz_corpus_test SOURCES corpus_test.cpp ${_fuzz_checks} LIBS ${_fuzz_libs})

orvix_fuzzer(http_head_fuzzer SOURCES http_head_fuzz.cpp LIBS core_http CORPUS http_head_corpus
             CHECK check_http_head_input)
orvix_fuzzer(job_text_fuzzer SOURCES job_text_fuzz.cpp LIBS technik_common CORPUS job_text_corpus
             CHECK check_job_text_input)
orvix_fuzzer(color_table_fuzzer SOURCES color_table_fuzz.cpp LIBS animation_library CORPUS color_table_corpus
             CHECK check_color_table_input)
orvix_fuzzer(cd_toc_fuzzer SOURCES cd_toc_fuzz.cpp LIBS platform_fs CORPUS cd_toc_corpus CHECK check_cd_toc_input)
orvix_fuzzer(record_fuzzer SOURCES record_fuzz.cpp LIBS animation_library CORPUS record_corpus
             CHECK check_record_input)
orvix_fuzzer(registry_store_fuzzer SOURCES registry_store_fuzz.cpp LIBS platform_registry
             CORPUS registry_store_corpus CHECK check_registry_store_input)
