# The engine link: message-server round trips beside a shared-memory ping-pong, and the
# completion event of a no-op job.
add_executable(link_bench link_bench.cpp)
target_link_libraries(link_bench PRIVATE technik_common)
target_compile_definitions(link_bench PRIVATE ORVIX_PROGRAM_DIR="${ORVIX_PROGRAM_DIR}")
add_dependencies(link_bench technik zun_kom)
