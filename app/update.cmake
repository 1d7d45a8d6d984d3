# The online update check; above the framework, since it reads the options control.
add_library(app_update STATIC online_update.cpp)
target_link_libraries(app_update PUBLIC core_http platform_registry platform_kernel framework_control)
