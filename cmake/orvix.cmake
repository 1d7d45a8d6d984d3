# Shared build helpers.
include(GoogleTest)

# Every folder's CMakeLists.txt includes its *.cmake fragments, one per group of concepts,
# so that each group owns its targets and files.
macro(orvix_include_fragments)
  file(GLOB _orvix_fragments CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  foreach(_f ${_orvix_fragments})
    include(${_f})
  endforeach()
endmacro()

# orvix_test(name SOURCES a.cpp ... LIBS lib ...): one GoogleTest executable, run headless,
# with the engine's silent output and kernel objects of its own (tests/support/test_scope.cpp).
# SERIAL: the tests run alone (they keep every core busy, which would slow the others).
function(orvix_test name)
  cmake_parse_arguments(T "SERIAL" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} orvix_test_scope orvix_test_support GTest::gmock GTest::gtest_main)
  if(ORVIX_SANITIZE)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/sanitizer_options.cpp)
  endif()
  # One variable per property: a list value would be flattened on its way through test
  # discovery and keep only its first entry.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "ORVIX_DISPLAY=headless"
               ENVIRONMENT_MODIFICATION "ORVIX_AUDIO=set:null"
               TIMEOUT 120
               RUN_SERIAL ${T_SERIAL})
endfunction()

# Puts an executable into the program folder.
function(orvix_program_executable target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ORVIX_PROGRAM_DIR})
endfunction()

# Puts a shared library (companion, plug-ins) into the program folder.
function(orvix_program_library target)
  set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${ORVIX_PROGRAM_DIR})
endfunction()

# orvix_folder(umbrella): includes the folder's fragments, then makes the INTERFACE target
# `umbrella` that links every library of the folder named `umbrella_*`.
macro(orvix_folder umbrella)
  orvix_include_fragments()
  add_library(${umbrella} INTERFACE)
  get_property(_orvix_targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_t ${_orvix_targets})
    get_target_property(_type ${_t} TYPE)
    if(_t MATCHES "^${umbrella}_" AND _type MATCHES "LIBRARY$")
      target_link_libraries(${umbrella} INTERFACE ${_t})
      # Control classes register themselves at static initialisation: their objects must
      # reach the program whole, not through an archive that drops what nothing references.
      if(_type STREQUAL "OBJECT_LIBRARY")
        target_sources(${umbrella} INTERFACE $<TARGET_OBJECTS:${_t}>)
      endif()
    endif()
  endforeach()
endmacro()

# The control classes: every OBJECT library of the folders that hold them. They register
# themselves by name and nothing references them, so programs and the binding test link
# each one directly.
function(orvix_control_class_libraries out)
  set(result)
  foreach(dir framework graphics trees listers playback waveedit)
    if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
      get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR}/${dir} PROPERTY BUILDSYSTEM_TARGETS)
      foreach(t ${targets})
        get_target_property(type ${t} TYPE)
        if(type STREQUAL "OBJECT_LIBRARY")
          list(APPEND result ${t})
        endif()
      endforeach()
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# orvix_fuzzer(name SOURCES ... LIBS ... CORPUS folder [CHECK function]): a libFuzzer target,
# made only with clang (CXX=clang++ CC=clang cmake -S . -B build-fuzz -DORVIX_FUZZ=ON). With
# CHECK, the shared entry (tests/support/fuzz_main.cpp) hands each input to
# orvix::test::<function>. Every target is listed with its corpus in <build>/fuzzers.txt and
# built by the target orvix_fuzzers; scripts/fuzz runs them all. Its checked-in inputs also
# run as plain tests.
function(orvix_fuzzer name)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  cmake_parse_arguments(F "" "CORPUS;CHECK" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  if(F_CHECK)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/fuzz_main.cpp)
    target_compile_definitions(${name} PRIVATE ORVIX_FUZZ_CHECK=${F_CHECK})
  endif()
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  if(NOT TARGET orvix_fuzzers)
    add_custom_target(orvix_fuzzers)
  endif()
  add_dependencies(orvix_fuzzers ${name})
  set_property(GLOBAL APPEND PROPERTY ORVIX_FUZZERS
               "${name}|$<TARGET_FILE:${name}>|${CMAKE_CURRENT_SOURCE_DIR}/${F_CORPUS}")
endfunction()

# Writes <build>/fuzzers.txt: one "name|executable|corpus" line per fuzz target.
function(orvix_write_fuzzer_list)
  get_property(lines GLOBAL PROPERTY ORVIX_FUZZERS)
  if(lines)
    list(JOIN lines "\n" content)
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzzers.txt CONTENT "${content}\n")
  endif()
endfunction()
