# The script module through which scripts call the tree-node builders (one interpreter per
# test program, hence a program of its own).
pkg_check_modules(ORVIX_PYTHON_KIV_TEST REQUIRED IMPORTED_TARGET python3-embed)
orvix_test(trees_node_builder_script_test
  SOURCES node_builder_script_test.cpp
  LIBS app_script_module_kiv app_python framework_windows core_link platform_dialogs platform_kernel zun_kom
       PkgConfig::ORVIX_PYTHON_KIV_TEST)
