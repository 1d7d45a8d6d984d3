# Property writes, triggered writes and reads through the control manager on 10 000
# controls, beside a std::map find-and-assign of the same keys.
add_executable(framework_bench framework_bench.cpp)
target_link_libraries(framework_bench PRIVATE framework_control)
