# Parsers of outside input without a fuzz target of their own folder: each check aborts when
# its parser breaks a promise on arbitrary bytes. The checked-in corpora replay as plain
# tests; scripts/fuzz runs the targets (a clang build with -DORVIX_FUZZ=ON).
set(_fuzz_checks http_head_fuzz.cpp job_text_fuzz.cpp color_table_fuzz.cpp cd_toc_fuzz.cpp record_fuzz.cpp
                 registry_store_fuzz.cpp language_texts_fuzz.cpp curve_fuzz.cpp scripted_rows_fuzz.cpp pcd_fuzz.cpp
                 film_fuzz.cpp cursor_file_fuzz.cpp engine_status_fuzz.cpp ipc_request_fuzz.cpp
                 update_version_fuzz.cpp user_dirs_fuzz.cpp mp3_input_fuzz.cpp cd_image_fuzz.cpp
                 window_packet_fuzz.cpp desktop_links_fuzz.cpp hand_over_fuzz.cpp burn_list_fuzz.cpp)
set(_fuzz_libs core_http technik_common animation_library platform_fs platform_registry core_data
               playback_classes_sound models_scripted framework_control gfx_bitmap core_link app_update
               audio_decode platform_kernel app_file_types framework_windows)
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
orvix_fuzzer(language_texts_fuzzer SOURCES language_texts_fuzz.cpp LIBS core_data CORPUS language_texts_corpus
             CHECK check_language_texts_input)
orvix_fuzzer(curve_fuzzer SOURCES curve_fuzz.cpp LIBS playback_classes_sound CORPUS curve_corpus
             CHECK check_curve_input)
orvix_fuzzer(scripted_rows_fuzzer SOURCES scripted_rows_fuzz.cpp LIBS models_scripted CORPUS scripted_rows_corpus
             CHECK check_scripted_rows_input)
orvix_fuzzer(pcd_fuzzer SOURCES pcd_fuzz.cpp LIBS framework_control CORPUS pcd_corpus CHECK check_pcd_input)
orvix_fuzzer(film_fuzzer SOURCES film_fuzz.cpp LIBS animation_library CORPUS film_corpus CHECK check_film_input)
orvix_fuzzer(cursor_file_fuzzer SOURCES cursor_file_fuzz.cpp LIBS gfx_bitmap CORPUS cursor_file_corpus
             CHECK check_cursor_file_input)
orvix_fuzzer(engine_status_fuzzer SOURCES engine_status_fuzz.cpp LIBS core_link CORPUS engine_status_corpus
             CHECK check_engine_status_input)
orvix_fuzzer(ipc_request_fuzzer SOURCES ipc_request_fuzz.cpp LIBS core_link CORPUS ipc_request_corpus
             CHECK check_ipc_request_input)
orvix_fuzzer(update_version_fuzzer SOURCES update_version_fuzz.cpp LIBS app_update CORPUS update_version_corpus
             CHECK check_update_version_input)
orvix_fuzzer(user_dirs_fuzzer SOURCES user_dirs_fuzz.cpp LIBS platform_fs CORPUS user_dirs_corpus
             CHECK check_user_dirs_input)
orvix_fuzzer(mp3_input_fuzzer SOURCES mp3_input_fuzz.cpp LIBS audio_decode zun_kom CORPUS mp3_input_corpus
             CHECK check_mp3_input)
orvix_fuzzer(cd_image_fuzzer SOURCES cd_image_fuzz.cpp LIBS platform_fs CORPUS cd_image_corpus
             CHECK check_cd_image_input)
orvix_fuzzer(window_packet_fuzzer SOURCES window_packet_fuzz.cpp LIBS platform_kernel CORPUS window_packet_corpus
             CHECK check_window_packet_input)
orvix_fuzzer(desktop_links_fuzzer SOURCES desktop_links_fuzz.cpp LIBS app_file_types CORPUS desktop_links_corpus
             CHECK check_desktop_links_input)
orvix_fuzzer(hand_over_fuzzer SOURCES hand_over_fuzz.cpp LIBS framework_windows CORPUS hand_over_corpus
             CHECK check_hand_over_input)
orvix_fuzzer(burn_list_fuzzer SOURCES burn_list_fuzz.cpp LIBS technik_common CORPUS burn_list_corpus
             CHECK check_burn_list_input)
