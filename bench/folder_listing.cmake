# A folder listed into the explorer lister's model as a whole process, beside `ls -1`: linked
# with what that model needs only, and with the C++ runtime built in, so that the process's
# start (which the program pays once, not per listing) costs about what a C program's does.
add_executable(folder_bench folder_bench.cpp)
target_link_libraries(folder_bench PRIVATE models_explorer)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT ORVIX_SANITIZE)
  target_link_options(folder_bench PRIVATE -static-libstdc++ -static-libgcc)
endif()
