# The wave editor's save of an hour-long mono 22.05 kHz MP3 with one change, as the player and
# the engine share it: what each adds to its process, and the wall time of each step.
add_executable(editor_mp3_save_bench editor_mp3_save_bench.cpp)
target_link_libraries(editor_mp3_save_bench PRIVATE waveedit_edit audio_output audio_decode)
