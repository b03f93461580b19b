# What `cmake --install` puts beside the libraries: the headers of the system
# and of the interfaces it reaches, and a package configuration through which
# a program outside the tree links the runtime class library.

include(CMakePackageConfigHelpers)

set(ZT_INSTALL_HEADERS ${CMAKE_INSTALL_INCLUDEDIR}/vorn)
install(DIRECTORY interfaces/ DESTINATION ${ZT_INSTALL_HEADERS}/interfaces
  FILES_MATCHING PATTERN "*.h")
foreach(part common container notebook)
  install(DIRECTORY ${part}/ DESTINATION ${ZT_INSTALL_HEADERS}/${part}
    FILES_MATCHING PATTERN "*.h" PATTERN "resources" EXCLUDE)
endforeach()

set(ZT_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vorn)
install(EXPORT vornTargets NAMESPACE vorn:: DESTINATION ${ZT_PACKAGE_DIR})
configure_package_config_file(cmake/vornConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/vornConfig.cmake INSTALL_DESTINATION ${ZT_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/vornConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vornConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/vornConfigVersion.cmake DESTINATION ${ZT_PACKAGE_DIR})
