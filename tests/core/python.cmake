# The Python bridge, its modules and the scripted model: one program, one interpreter start.
pkg_check_modules(ORVIX_PYTHON_TEST REQUIRED IMPORTED_TARGET python3-embed)
orvix_test(python_bridge_test
  SOURCES python_interpreter_test.cpp script_modules_test.cpp scripted_model_test.cpp
  LIBS app_python models_scripted framework_windows core_link platform_dialogs
       platform_kernel PkgConfig::ORVIX_PYTHON_TEST)
