# find_files over a generated tree of 100 000 files, beside `find -type f` over the same tree.
add_executable(find_files_bench find_files_bench.cpp)
target_link_libraries(find_files_bench PRIVATE core_files)
