orvix_test(framework_control_test
  SOURCES
    event_test.cpp
    control_manager_test.cpp
    control_test.cpp
    persistent_values_test.cpp
  LIBS framework_control)

orvix_test(framework_control_drawing_test
  SOURCES control_drawing_test.cpp ${CMAKE_SOURCE_DIR}/tests/gfx/screen_double.cpp
  LIBS framework_control_drawing)

# The class-binding table against every control class the program folders build. Control
# classes are OBJECT libraries (they register themselves), so each is linked here directly
# and checked as soon as it exists.
orvix_control_class_libraries(_orvix_class_libraries)
orvix_test(framework_class_bindings_test
  SOURCES class_bindings_test.cpp
  LIBS framework_control ${_orvix_class_libraries})
