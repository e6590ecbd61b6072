# Reads the product's shared library files that ORA_PLATFORM_IMPLEMENTATION
# names and refuses, naming the file, what would give a package that builds
# but cannot link or run: a file that is no shared library, and one that needs
# a library that is neither named nor found where the loader looks for the
# installed copy (the system's library paths, the file's own run path; a run
# path relative to the file's folder means the package's folder, which holds
# only the named files and the package's host library), or that needs another
# named file, or the host library, without a run path of its own that reaches
# the package's folder.
#
# Sets, for the install rules and the package config:
#   ORA_PLATFORM_FILES_<i>  per named file (i from 0): its real file, the
#                           name it was named by, its soname (may be empty)
#                           and its plain name (up to ".so"), as a list;
#   ORA_PLATFORM_NAMES      every file name the package installs for them.

function(ora_platform_refuse file why)
  message(FATAL_ERROR "ORA_PLATFORM_IMPLEMENTATION: \"${file}\" ${why}")
endfunction()

# The dynamic-section entries of an ELF file, one list per tag:
# <prefix>_NEEDED, <prefix>_SONAME, <prefix>_RUNPATH; <prefix>_LIBRARY is
# whether it is a shared library (a position-dependent or position-independent
# executable, an object or an archive is not).
function(ora_read_elf file prefix)
  execute_process(COMMAND "${ORA_READELF}" -W -h -d "${file}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_QUIET)
  set(library FALSE)
  set(needed)
  set(soname)
  set(runpath)
  set(rpath)
  if(rc EQUAL 0)
    string(REPLACE ";" "\\;" out "${out}")
    string(REPLACE "\n" ";" lines "${out}")
    set(types)
    set(pie FALSE)
    foreach(line IN LISTS lines)
      if(line MATCHES "^  Type:[ ]+([A-Z]+)")
        list(APPEND types "${CMAKE_MATCH_1}")
      elseif(line MATCHES "\\(FLAGS_1\\)[ ]+Flags:.* PIE")
        set(pie TRUE)
      elseif(line MATCHES "\\(NEEDED\\)[^[]*\\[(.*)\\]$")
        list(APPEND needed "${CMAKE_MATCH_1}")
      elseif(line MATCHES "\\(SONAME\\)[^[]*\\[(.*)\\]$")
        set(soname "${CMAKE_MATCH_1}")
      elseif(line MATCHES "\\(RUNPATH\\)[^[]*\\[(.*)\\]$")
        string(REPLACE ":" ";" runpath "${CMAKE_MATCH_1}")
      elseif(line MATCHES "\\(RPATH\\)[^[]*\\[(.*)\\]$")
        string(REPLACE ":" ";" rpath "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    # One ELF header of type DYN with a dynamic section that is not an
    # executable's.
    if(types STREQUAL "DYN" AND out MATCHES "Dynamic section at" AND NOT pie)
      set(library TRUE)
    endif()
  endif()
  # The loader ignores RPATH when RUNPATH is there.
  if(NOT runpath)
    set(runpath "${rpath}")
  endif()
  set(${prefix}_LIBRARY ${library} PARENT_SCOPE)
  set(${prefix}_NEEDED "${needed}" PARENT_SCOPE)
  set(${prefix}_SONAME "${soname}" PARENT_SCOPE)
  set(${prefix}_RUNPATH "${runpath}" PARENT_SCOPE)
endfunction()

# Whether a run path folder of an installed named file is the package's own
# folder (CMAKE_INSTALL_LIBDIR), where every named file lies: "$ORIGIN"
# itself, or a way from it that climbs out of the folder and back into it.
function(ora_reaches_package folder out)
  set(reaches FALSE)
  if(folder MATCHES "^\\$(ORIGIN|{ORIGIN})(/.*)?$")
    string(REPLACE "/" ";" steps "${CMAKE_MATCH_2}")
    list(REMOVE_ITEM steps "" ".")
    set(ups 0)
    list(LENGTH steps count)
    while(count GREATER 0)
      list(GET steps 0 step)
      if(NOT step STREQUAL "..")
        break()
      endif()
      list(REMOVE_AT steps 0)
      math(EXPR ups "${ups} + 1")
      list(LENGTH steps count)
    endwhile()
    string(REPLACE "/" ";" libdir "${CMAKE_INSTALL_LIBDIR}")
    list(REMOVE_ITEM libdir "" ".")
    list(LENGTH libdir depth)
    # Down again the folders it climbed out of, and no further.
    if(ups EQUAL count AND NOT ups GREATER depth)
      set(back)
      if(ups GREATER 0)
        math(EXPR from "${depth} - ${ups}")
        list(SUBLIST libdir ${from} ${ups} back)
      endif()
      if("${steps}" STREQUAL "${back}")
        set(reaches TRUE)
      endif()
    endif()
  endif()
  set(${out} ${reaches} PARENT_SCOPE)
endfunction()

find_program(ORA_READELF NAMES readelf HINTS "${CMAKE_READELF}")
if(NOT ORA_READELF)
  message(FATAL_ERROR "ORA_PLATFORM_IMPLEMENTATION names library files: reading them needs readelf (binutils)")
endif()
# The loader's cache of the system's library paths; without ldconfig, only
# the default folders.
find_program(ORA_LDCONFIG NAMES ldconfig PATHS /sbin /usr/sbin)
set(ora_loader_cache "")
if(ORA_LDCONFIG)
  execute_process(COMMAND "${ORA_LDCONFIG}" -p OUTPUT_VARIABLE ora_loader_cache ERROR_QUIET)
endif()
set(ora_loader_defaults /lib64 /usr/lib64 /lib /usr/lib)

# First pass: each file is a shared library; what it is called.
set(ORA_PLATFORM_NAMES)
# What a named file's NEEDED entry finds in the package folder: the named
# files, and the host library that the package installs beside them.
set(ora_host ${CMAKE_SHARED_LIBRARY_PREFIX}orahost${CMAKE_SHARED_LIBRARY_SUFFIX})
set(ora_provided ${ora_host}.${ORA_LIBRARY_SOVERSION} ${ora_host})
set(index 0)
foreach(file IN LISTS ORA_PLATFORM_IMPLEMENTATION)
  if(NOT IS_ABSOLUTE "${file}" OR IS_DIRECTORY "${file}" OR NOT EXISTS "${file}")
    ora_platform_refuse("${file}" "is not the absolute path of a library file; name oraplatform_standins, or the product's shared libraries as files")
  endif()
  ora_read_elf("${file}" elf)
  if(NOT elf_LIBRARY)
    ora_platform_refuse("${file}" "is no shared library")
  endif()
  get_filename_component(real "${file}" REALPATH)
  get_filename_component(real_name "${real}" NAME)
  get_filename_component(name "${file}" NAME)
  string(REGEX REPLACE "^(.*\\.so)\\..*$" "\\1" plain "${name}")
  set(names "${real_name}")
  foreach(other IN ITEMS "${elf_SONAME}" "${plain}" "${name}")
    if(other AND NOT other IN_LIST names)
      list(APPEND names "${other}")
    endif()
  endforeach()
  foreach(other IN LISTS names)
    if(other IN_LIST ORA_PLATFORM_NAMES)
      message(FATAL_ERROR "ORA_PLATFORM_IMPLEMENTATION names two files that install as ${other}: the package holds them in one folder")
    endif()
  endforeach()
  list(APPEND ORA_PLATFORM_NAMES ${names})
  list(APPEND ora_provided ${names})
  set(ORA_PLATFORM_FILES_${index} "${real}" "${name}" "${elf_SONAME}" "${plain}")
  set(ora_needed_${index} "${elf_NEEDED}")
  set(ora_runpath_${index} "${elf_RUNPATH}")
  math(EXPR index "${index} + 1")
endforeach()
set(ORA_PLATFORM_FILE_COUNT ${index})

# Second pass: what each needs is named, or found where the loader looks.
math(EXPR last "${ORA_PLATFORM_FILE_COUNT} - 1")
foreach(index RANGE ${last})
  list(GET ORA_PLATFORM_IMPLEMENTATION ${index} file)
  # A named file's dependencies on the other named files and on the host
  # library are found in the package's folder only through its own run path: the loader looks for what
  # a library needs by that library's run path, not by the core library's.
  set(reaches FALSE)
  foreach(folder IN LISTS ora_runpath_${index})
    ora_reaches_package("${folder}" folder_reaches)
    if(folder_reaches)
      set(reaches TRUE)
    endif()
  endforeach()
  foreach(needed IN LISTS ora_needed_${index})
    if(needed IN_LIST ora_provided)
      if(NOT reaches)
        string(REPLACE ";" ":" runpath "${ora_runpath_${index}}")
        if(runpath STREQUAL "")
          set(has "this file has no run path")
        else()
          set(has "this file's run path \"${runpath}\" does not reach its own folder")
        endif()
        set(whose "which is named too")
        if(needed STREQUAL "${ora_host}.${ORA_LIBRARY_SOVERSION}" OR needed STREQUAL "${ora_host}")
          set(whose "the package's host library")
        endif()
        ora_platform_refuse("${file}" "needs ${needed}, ${whose}, but the loader will not find it: the package holds ${needed} only beside this file, the loader looks for what a library needs only through that library's own run path and the system's library paths, and ${has}; link it with the run path $ORIGIN (-Wl,-rpath,'$ORIGIN')")
      endif()
      continue()
    endif()
    set(found FALSE)
    string(FIND "${ora_loader_cache}" "\t${needed} (" at)
    if(at GREATER -1)
      set(found TRUE)
    endif()
    foreach(folder IN LISTS ora_runpath_${index} ora_loader_defaults)
      # The installed copy's own folder is the package's: the named files
      # and the host library.
      if(NOT found AND NOT folder MATCHES "\\$(ORIGIN|{ORIGIN})" AND IS_ABSOLUTE "${folder}" AND EXISTS "${folder}/${needed}")
        set(found TRUE)
      endif()
    endforeach()
    if(NOT found)
      ora_platform_refuse("${file}" "needs ${needed}, which is neither named nor found where the loader looks (the system's library paths, the file's run path); name it too")
    endif()
  endforeach()
endforeach()
