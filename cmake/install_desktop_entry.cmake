# Run by `cmake --install`: writes the menu entry for the prefix installed to, read-only.
# ORVIX_DESKTOP_TEMPLATE names the entry's template.

# A desktop entry's Exec program: bare unless it holds a character the entry's quoting rules
# reserve; then quoted, with `"`, `` ` ``, `$` and `\` escaped inside the quotes and every
# `\` escaped once more for the value's own escapes. `%` is doubled either way.
function(orvix_exec_argument path out)
  if(path MATCHES "[\r\n]")
    message(FATAL_ERROR "a desktop entry cannot name a program path with a line break: ${path}")
  endif()
  string(REPLACE "%" "%%" value "${path}")
  if(value MATCHES "[ \t\"'\\\\><~|&;$*?#()`]")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" value "${value}")
    string(REPLACE "\\" "\\\\" value "${value}")
    set(value "\"${value}\"")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

set(_entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/orvix.desktop")
orvix_exec_argument("${CMAKE_INSTALL_PREFIX}/bin/orvix" ORVIX_EXEC)
message(STATUS "Installing: ${_entry}")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications")
file(REMOVE "${_entry}")
configure_file("${ORVIX_DESKTOP_TEMPLATE}" "${_entry}" @ONLY)
file(CHMOD "${_entry}" PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_entry}")
