# Installs the headers an agent executable built on the library compiles
# against: every core header that carries the export mark, and what those
# headers include, transitively (core headers and the platform's
# declarations). Nothing else: a core header that no exported one reaches
# declares only what the library keeps hidden. Chosen at install time, so the
# set follows the sources without a new configure.
#
# Set by the install rule: ORA_SOURCE_DIR, ORA_CORE_DIRS (the core folders)
# and ORA_HEADER_DESTINATION (the package's include folder).
cmake_policy(VERSION 3.16)

# A line that uses the mark: not its definition, not a comment.
set(mark_line "^[ \t]*([^#/ \t].*)?ORA_EXPORT")
set(include_line "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")

set(pending)
foreach(dir IN LISTS ORA_CORE_DIRS)
  file(GLOB_RECURSE headers RELATIVE "${ORA_SOURCE_DIR}" "${ORA_SOURCE_DIR}/${dir}/*.h")
  foreach(header IN LISTS headers)
    file(STRINGS "${ORA_SOURCE_DIR}/${header}" marks REGEX "${mark_line}")
    if(marks)
      list(APPEND pending "${header}")
    endif()
  endforeach()
endforeach()
if(NOT pending)
  message(FATAL_ERROR "No header in ${ORA_SOURCE_DIR} carries the export mark")
endif()

# Core headers are included by their path from the source root, the
# platform's declarations by their path under platform/.
set(installed)
while(pending)
  list(POP_FRONT pending header)
  if(header IN_LIST installed)
    continue()
  endif()
  list(APPEND installed "${header}")
  file(STRINGS "${ORA_SOURCE_DIR}/${header}" includes REGEX "${include_line}")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "${include_line}.*" "\\1" path "${line}")
    if(EXISTS "${ORA_SOURCE_DIR}/${path}" AND NOT path MATCHES "^platform/")
      list(APPEND pending "${path}")
    elseif(EXISTS "${ORA_SOURCE_DIR}/platform/${path}")
      list(APPEND pending "platform/${path}")
    else()
      message(FATAL_ERROR "${header} includes \"${path}\", neither a core header nor a declaration")
    endif()
  endforeach()
endwhile()

list(SORT installed)
foreach(header IN LISTS installed)
  get_filename_component(folder "${header}" DIRECTORY)
  file(INSTALL DESTINATION "${ORA_HEADER_DESTINATION}/${folder}" TYPE FILE FILES "${ORA_SOURCE_DIR}/${header}")
endforeach()
