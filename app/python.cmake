# The Python bridge and its built-in modules "enginec" and "enginec_extra"; above the
# framework. Debian's embedding interpreter, never another python3 on PATH.
pkg_check_modules(ORVIX_PYTHON REQUIRED IMPORTED_TARGET python3-embed)
add_library(app_python STATIC
  python_interpreter.cpp
  script_module_enginec.cpp
  script_module_extra.cpp
)
target_link_libraries(app_python
  PUBLIC framework_control
  PRIVATE PkgConfig::ORVIX_PYTHON framework_windows core_link core_files platform_dialogs platform_fs)
