# Installed for agent executables built elsewhere: the library, the headers
# of its boundary, the platform implementation it runs on, and a package
# config for find_package(oradbagent) that names that implementation.
include(CMakePackageConfigHelpers)
# The installed libraries find each other beside them, and so do the built
# ones, which lie in one folder too: they are linked with the run path they are
# installed with. A build run path that install rewrites in place is padded
# with an empty entry, which the loader reads as the current folder, so that a
# program run from another user's folder would load that user's libraries.
# With the product's libraries named as files, the built copy finds them once
# installed beside it (or through the system's library paths).
set_target_properties(oradbagent orahost PROPERTIES INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
# The host library beside the agent library, which needs it, in the same
# component: the stand-ins need it too, and so may a product's library named
# as a file.
install(TARGETS oradbagent orahost oraplatform oraplatform_api EXPORT oradbagentTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# What the config checks before it reads the targets, each as
# "<install component>=<file>", so that a package installed without one of
# its components says which instead of failing on a missing file.
set(ORA_PACKAGE_LIBDIR "\${PACKAGE_PREFIX_DIR}/${CMAKE_INSTALL_LIBDIR}")
set(ORA_PACKAGE_REQUIRED)
# The library itself and the host library it needs, in the default
# component: each file first, then the links to it, so that a missing link is
# named itself (a program linked on a library loads it by its soname).
set(core_component "${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME}")
if(NOT core_component)
  set(core_component Unspecified)
endif()
foreach(lib oradbagent orahost)
  set(core ${CMAKE_SHARED_LIBRARY_PREFIX}${lib}${CMAKE_SHARED_LIBRARY_SUFFIX})
  foreach(name ${core}.${PROJECT_VERSION} ${core}.${ORA_LIBRARY_SOVERSION} ${core})
    list(APPEND ORA_PACKAGE_REQUIRED "${core_component}=${ORA_PACKAGE_LIBDIR}/${name}")
  endforeach()
endforeach()
list(APPEND ORA_PACKAGE_REQUIRED "headers=\${PACKAGE_PREFIX_DIR}/${CMAKE_INSTALL_INCLUDEDIR}/oradbagent")
if(ORA_STANDINS)
  # The stand-ins and the simulated server they load, as their own component.
  set_target_properties(oraplatform_standins PROPERTIES INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS oraplatform_standins oraplatform_sim EXPORT oradbagentTargets COMPONENT standins
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  set(ORA_PACKAGE_PLATFORM oraplatform_standins)
  foreach(lib oraplatform_standins oraplatform_sim)
    set(plain ${CMAKE_SHARED_LIBRARY_PREFIX}${lib}${CMAKE_SHARED_LIBRARY_SUFFIX})
    # The file first, then the links to it: a missing link is named itself.
    foreach(name ${plain}.${PROJECT_VERSION} ${plain}.${ORA_LIBRARY_SOVERSION} ${plain})
      list(APPEND ORA_PACKAGE_REQUIRED "standins=${ORA_PACKAGE_LIBDIR}/${name}")
    endforeach()
  endforeach()
else()
  # Each named file beside the library under its own name, with its soname
  # (what a program linked on it loads) and its plain name (what a linker
  # finds) as links to it, and the name it was named by.
  set(links "${CMAKE_BINARY_DIR}/platform-links")
  file(REMOVE_RECURSE "${links}")
  file(MAKE_DIRECTORY "${links}")
  set(ORA_PACKAGE_PLATFORM)
  math(EXPR last "${ORA_PLATFORM_FILE_COUNT} - 1")
  foreach(index RANGE ${last})
    list(GET ORA_PLATFORM_FILES_${index} 0 real)
    list(GET ORA_PLATFORM_FILES_${index} 1 name)
    list(GET ORA_PLATFORM_FILES_${index} 2 soname)
    list(GET ORA_PLATFORM_FILES_${index} 3 plain)
    get_filename_component(real_name "${real}" NAME)
    install(FILES "${real}" DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT platform
      PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    list(APPEND ORA_PACKAGE_REQUIRED "platform=${ORA_PACKAGE_LIBDIR}/${real_name}")
    foreach(link IN ITEMS "${soname}" "${plain}" "${name}")
      if(link AND NOT link STREQUAL real_name AND NOT EXISTS "${links}/${link}" AND NOT IS_SYMLINK "${links}/${link}")
        file(CREATE_LINK "${real_name}" "${links}/${link}" SYMBOLIC)
        install(FILES "${links}/${link}" DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT platform)
        list(APPEND ORA_PACKAGE_REQUIRED "platform=${ORA_PACKAGE_LIBDIR}/${link}")
      endif()
    endforeach()
    list(APPEND ORA_PACKAGE_PLATFORM "${ORA_PACKAGE_LIBDIR}/${name}")
  endforeach()
endif()
# The headers of what carries the export mark and the headers they include,
# chosen when installing (cmake/InstallBoundaryHeaders.cmake).
install(CODE "set(ORA_SOURCE_DIR [[${CMAKE_SOURCE_DIR}]])
  set(ORA_CORE_DIRS \"${ORA_CORE_DIRS}\")
  set(ORA_HEADER_DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_INCLUDEDIR}/oradbagent\")
  include([[${CMAKE_SOURCE_DIR}/cmake/InstallBoundaryHeaders.cmake]])" COMPONENT headers)
install(EXPORT oradbagentTargets NAMESPACE oradbagent:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/oradbagent)
configure_package_config_file(cmake/oradbagentConfig.cmake.in
  ${CMAKE_BINARY_DIR}/oradbagentConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/oradbagent)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/oradbagentConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/oradbagentConfig.cmake ${CMAKE_BINARY_DIR}/oradbagentConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/oradbagent)
