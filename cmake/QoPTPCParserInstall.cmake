# What `cmake --install` puts into the prefix: the library, its resource
# module and the stand-in side by side in the library directory, the ptpc
# tool, every public header in one directory of its own, a CMake package
# (find_package(QoPTPCParser)) and a pkg-config file.
#
# The headers go to include/QoPTPCParser/ rather than include/: the
# stand-in's headers carry the platform's names (windows.h, objbase.h, ...),
# which must not shadow anything else a host finds in include/.
include(CMakePackageConfigHelpers)

set(QO_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/QoPTPCParser)
set(QO_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/QoPTPCParser)

# The tool finds the libraries beside it in the prefix.
file(RELATIVE_PATH qo_bin_to_lib
  ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(ptpc PROPERTIES INSTALL_RPATH "$ORIGIN/${qo_bin_to_lib}")

# Two components, which the packages follow: "runtime" is what runs (the
# versioned libraries, the resource module, the tool), "development" what a
# host is built with (headers, the unversioned library links, the CMake and
# pkg-config files).
install(TARGETS qoplatform QoPTPCParser QoPTPCParserRes
  EXPORT QoPTPCParserTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development)
install(TARGETS ptpc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)

install(FILES
  ${PROJECT_SOURCE_DIR}/include/QoPTPCParser.h
  ${PROJECT_SOURCE_DIR}/include/QoPTPCCodes.h
  ${PROJECT_SOURCE_DIR}/resources/include/QoPTPCParserRes.h
  ${QO_PLATFORM_HEADERS}
  DESTINATION ${QO_INSTALL_INCLUDEDIR} COMPONENT development)

install(EXPORT QoPTPCParserTargets
  NAMESPACE QoPTPCParser::
  DESTINATION ${QO_INSTALL_CMAKEDIR} COMPONENT development)
configure_package_config_file(
  ${PROJECT_SOURCE_DIR}/cmake/QoPTPCParserConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QoPTPCParserConfig.cmake
  INSTALL_DESTINATION ${QO_INSTALL_CMAKEDIR})
# 0.x: a new minor version may change the records.
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/QoPTPCParserConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/QoPTPCParserConfig.cmake
  ${PROJECT_BINARY_DIR}/QoPTPCParserConfigVersion.cmake
  DESTINATION ${QO_INSTALL_CMAKEDIR} COMPONENT development)

# The .pc file names its prefix relative to itself, so the tree can be
# installed under any --prefix or DESTDIR.
set(qo_pc_dir ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH qo_pc_to_prefix ${qo_pc_dir} ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" qo_pc_to_prefix "${qo_pc_to_prefix}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/QoPTPCParser.pc.in
  ${PROJECT_BINARY_DIR}/QoPTPCParser.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/QoPTPCParser.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# The licence and the changes travel with what runs.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/qoptpcparser COMPONENT runtime)
