# Packages (scripts/package runs CPack): a Debian pair, "qoptpcparser" (the
# runtime component) and "qoptpcparser-dev" (the development component),
# each with its debug information in a "-dbgsym" package of its own, and a
# .tar.gz of the whole installed tree. Binaries in the packages are stripped.
set(CPACK_PACKAGE_NAME qoptpcparser)
set(CPACK_PACKAGE_VENDOR "The QoPTPCParser developers")
set(CPACK_PACKAGE_CONTACT "The QoPTPCParser developers <qoptpcparser@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Print Schema reader: PrintTicket and PrintCapabilities documents into plain C++ records")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_PROCESSOR})
# The Debian generator splits the debug information off into the -dbgsym
# packages and strips the binaries itself, so it must see them unstripped;
# the archive is stripped as it is installed (cmake/QoPTPCParserCPackOptions.cmake).
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/QoPTPCParserCPackOptions.cmake)
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_VERBATIM_VARIABLES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
# One archive of the whole tree, not one per component.
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME qoptpcparser)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME qoptpcparser-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# Development files are of no use without the libraries of the same version.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "qoptpcparser (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "The QoPTPCParser libraries, their resource module and the ptpc tool")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
  "Headers, CMake package and pkg-config file for building hosts of QoPTPCParser")

include(CPack)
