# `cmake --install build --prefix P [--strip]`: the program folder goes to P/lib/orvix, read-only
# (files 0444, programs 0555), and P/bin/orvix starts it; the desktop's menu entry and icon go
# below P/share. The programs and libraries of the program folder are installed as targets:
# their run path becomes $ORIGIN alone (the build's names the build folder) and --strip strips
# them. Files that runs of older versions wrote beside the program stay behind: users keep
# theirs in their own folders.

set(_orvix_read_only OWNER_READ GROUP_READ WORLD_READ)
set(_orvix_runnable ${_orvix_read_only} OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
set(_orvix_folder_permissions OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)

# Every target of `dir` and the folders below it.
function(_orvix_targets_below dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _orvix_targets_below(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The file name a target builds (its output name with the platform's prefix and suffix).
function(_orvix_target_file_name target out)
  get_target_property(type ${target} TYPE)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  get_target_property(prefix ${target} PREFIX)
  get_target_property(suffix ${target} SUFFIX)
  if(type STREQUAL "EXECUTABLE")
    set(default_prefix "")
    set(default_suffix "${CMAKE_EXECUTABLE_SUFFIX}")
  elseif(type STREQUAL "MODULE_LIBRARY")
    set(default_prefix "${CMAKE_SHARED_MODULE_PREFIX}")
    set(default_suffix "${CMAKE_SHARED_MODULE_SUFFIX}")
  else()
    set(default_prefix "${CMAKE_SHARED_LIBRARY_PREFIX}")
    set(default_suffix "${CMAKE_SHARED_LIBRARY_SUFFIX}")
  endif()
  if(prefix STREQUAL "prefix-NOTFOUND")
    set(prefix "${default_prefix}")
  endif()
  if(suffix STREQUAL "suffix-NOTFOUND")
    set(suffix "${default_suffix}")
  endif()
  set(${out} "${prefix}${name}${suffix}" PARENT_SCOPE)
endfunction()

# orvix_install_program_folder(run_files...): installs the program folder; `run_files` are the
# first names of what runs write beside the program, left out.
function(orvix_install_program_folder)
  _orvix_targets_below(${CMAKE_SOURCE_DIR} targets)
  set(programs)
  set(libraries)
  set(binary_names)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE")
      get_target_property(folder ${t} RUNTIME_OUTPUT_DIRECTORY)
    elseif(type MATCHES "^(SHARED|MODULE)_LIBRARY$")
      get_target_property(folder ${t} LIBRARY_OUTPUT_DIRECTORY)
    else()
      continue()
    endif()
    if(NOT folder STREQUAL ORVIX_PROGRAM_DIR)
      continue()
    endif()
    if(type STREQUAL "EXECUTABLE")
      list(APPEND programs ${t})
    else()
      list(APPEND libraries ${t})
    endif()
    _orvix_target_file_name(${t} file_name)
    string(REGEX REPLACE "([.+])" "\\\\\\1" file_name "${file_name}")
    list(APPEND binary_names "${file_name}")
  endforeach()
  set_target_properties(${programs} ${libraries} PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${programs} RUNTIME DESTINATION lib/orvix PERMISSIONS ${_orvix_runnable})
  install(TARGETS ${libraries} LIBRARY DESTINATION lib/orvix PERMISSIONS ${_orvix_read_only})

  # The rest of the folder: the skin, the texts, the scripts.
  list(JOIN ARGN "|" run_files)
  list(JOIN binary_names "|" binaries)
  install(DIRECTORY ${ORVIX_PROGRAM_DIR}/ DESTINATION lib/orvix
    FILE_PERMISSIONS ${_orvix_read_only}
    DIRECTORY_PERMISSIONS ${_orvix_folder_permissions}
    REGEX "^${ORVIX_PROGRAM_DIR}/(${run_files})(/.*)?$" EXCLUDE
    REGEX "^${ORVIX_PROGRAM_DIR}/(${binaries})$" EXCLUDE
    REGEX "__pycache__|\\.pyc$" EXCLUDE)

  install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(CREATE_LINK ../lib/orvix/orvix \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/orvix\" SYMBOLIC)
    message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/orvix\")")
endfunction()

# The menu entry (naming the installed program) and its icon in the hicolor theme.
function(orvix_install_desktop_entry)
  install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/orvix.svg
    DESTINATION share/icons/hicolor/scalable/apps PERMISSIONS ${_orvix_read_only})
  install(CODE "set(ORVIX_DESKTOP_TEMPLATE \"${CMAKE_SOURCE_DIR}/data/desktop/orvix.desktop.in\")")
  install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/install_desktop_entry.cmake)
endfunction()
