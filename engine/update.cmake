# The updater stand-in "update": tells the user which version is on offer and where to get
# it; it never runs downloaded code.
add_library(update_notice STATIC update/update_notice.cpp)

add_executable(update update/main.cpp)
target_link_libraries(update PRIVATE update_notice platform_message_box platform_kernel platform_fs)
orvix_program_executable(update)
