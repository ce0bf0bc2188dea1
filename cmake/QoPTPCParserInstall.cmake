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

# Four components, one a Debian package each: "library" (the library, its
# resource module, and its unversioned link, since a host loads it at run
# time by that plain name), "platform" (the stand-in), "tool" (ptpc, its
# manual page and completion, the documents the manual page names) and
# "development" (headers, the stand-in's unversioned link, the CMake and
# pkg-config files).
install(TARGETS QoPTPCParser EXPORT QoPTPCParserTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT library)
install(TARGETS QoPTPCParserRes EXPORT QoPTPCParserTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library)
install(TARGETS qoplatform EXPORT QoPTPCParserTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT platform NAMELINK_COMPONENT development)
install(TARGETS ptpc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)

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

# Compressed as Debian wants them (gzip -9n: no name or time stamp, so the
# same sources give the same bytes).
set(qo_gz_dir ${PROJECT_BINARY_DIR}/compressed)
set(qo_gz_outputs)
function(qo_gzip source name)
  add_custom_command(OUTPUT ${qo_gz_dir}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${qo_gz_dir}
    COMMAND sh -c "gzip -9n -c \"$1\" >\"$2\"" sh ${source} ${qo_gz_dir}/${name}
    DEPENDS ${source} VERBATIM)
  set(qo_gz_outputs ${qo_gz_outputs} ${qo_gz_dir}/${name} PARENT_SCOPE)
endfunction()
qo_gzip(${PROJECT_SOURCE_DIR}/tools/ptpc/ptpc.1 ptpc.1.gz)
qo_gzip(${PROJECT_SOURCE_DIR}/CHANGELOG.md changelog.gz)
qo_gzip(${PROJECT_SOURCE_DIR}/README.md README.md.gz)
qo_gzip(${PROJECT_SOURCE_DIR}/docs/features-diff-validate.md features-diff-validate.md.gz)
qo_gzip(${PROJECT_SOURCE_DIR}/docs/records.md records.md.gz)
qo_gzip(${PROJECT_SOURCE_DIR}/docs/ipp.md ipp.md.gz)

# The Debian changelog: the changes themselves are the upstream changelog.
set(QO_DEB_VERSION ${PROJECT_VERSION}-1)
set(QO_DEB_MAINTAINER "QoPTPCParser maintainers <maintainers@users.noreply.c-seed-01571fe9.example>")
string(TIMESTAMP QO_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${PROJECT_BINARY_DIR}/changelog.Debian @ONLY)
qo_gzip(${PROJECT_BINARY_DIR}/changelog.Debian changelog.Debian.gz)

# The package names; every package's documentation directory holds the
# copyright file and both changelogs.
set(QO_LIB_PACKAGE libqoptpcparser${QOPTPC_SOVERSION})
set(QO_PLATFORM_PACKAGE libqoplatform${QOPTPC_SOVERSION})
set(QO_TOOL_PACKAGE ptpc)
set(QO_DEV_PACKAGE libqoptpcparser-dev)
set(QO_PYTHON_PACKAGE python3-qoptpcparser)
set(qo_package_pairs library:${QO_LIB_PACKAGE} platform:${QO_PLATFORM_PACKAGE}
    tool:${QO_TOOL_PACKAGE} development:${QO_DEV_PACKAGE})
if(TARGET qoptpcparser_native)
  list(APPEND qo_package_pairs python:${QO_PYTHON_PACKAGE})
  qo_gzip(${PROJECT_SOURCE_DIR}/docs/python.md python.md.gz)
  install(FILES ${qo_gz_dir}/python.md.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${QO_PYTHON_PACKAGE} COMPONENT python)
endif()
foreach(pair ${qo_package_pairs})
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 component)
  list(GET pair 1 package)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright
    ${qo_gz_dir}/changelog.gz ${qo_gz_dir}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

install(FILES ${qo_gz_dir}/ptpc.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
install(FILES ${PROJECT_SOURCE_DIR}/tools/ptpc/ptpc.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ptpc
  COMPONENT tool)
# What the manual page's SEE ALSO names.
install(FILES ${qo_gz_dir}/README.md.gz ${qo_gz_dir}/features-diff-validate.md.gz
  ${qo_gz_dir}/records.md.gz ${qo_gz_dir}/ipp.md.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${QO_TOOL_PACKAGE} COMPONENT tool)

add_custom_target(qo_compressed ALL DEPENDS ${qo_gz_outputs})

# lintian names files without the leading "/".
string(REGEX REPLACE "^/" "" QO_LIBDIR ${CMAKE_INSTALL_FULL_LIBDIR})
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/libqoptpcparser.lintian-overrides.in
  ${PROJECT_BINARY_DIR}/lintian-overrides/${QO_LIB_PACKAGE} @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/lintian-overrides/${QO_LIB_PACKAGE}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT library)
