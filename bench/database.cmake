# Loading a generated 20 MB control database, beside awk over the same file.
add_executable(database_bench database_bench.cpp)
target_link_libraries(database_bench PRIVATE core_data)
