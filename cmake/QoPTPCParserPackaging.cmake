# Packages (scripts/package runs CPack): one Debian package per install
# component, named as Debian names them, each with its debug information in
# a "-dbgsym" package of its own, and a .tar.gz of the whole installed tree.
# Binaries in the packages are stripped.
#
#   libqoptpcparser0.3   libQoPTPCParser.so.0.3, its plain-name link and the
#                        resource module (component "library")
#   libqoplatform0.3     libqoplatform.so.0.3, the stand-in ("platform")
#   ptpc                 the tool, its manual page, completion and documents
#   libqoptpcparser-dev  headers, CMake and pkg-config files ("development")
#   python3-qoptpcparser the Python module, when it is built ("python")
#
# The runtime libraries are named after their sonames, so that two minor
# versions, whose records differ, can be installed side by side.
set(CPACK_PACKAGE_NAME qoptpcparser)
set(CPACK_PACKAGE_VENDOR "The QoPTPCParser developers")
set(CPACK_PACKAGE_CONTACT "${QO_DEB_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Print Schema reader into plain C++ records")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_PROCESSOR})
# The Debian generator splits the debug information off into the -dbgsym
# packages and strips the binaries itself, so it must see them unstripped;
# the archive is stripped as it is installed (cmake/QoPTPCParserCPackOptions.cmake).
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/QoPTPCParserCPackOptions.cmake)
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_COMPONENTS_ALL library platform tool development)
if(TARGET qoptpcparser_native)
  list(APPEND CPACK_COMPONENTS_ALL python)
endif()
set(CPACK_VERBATIM_VARIABLES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
# One archive of the whole tree, not one per component.
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The project packages itself, but its changes are an upstream changelog
# (CHANGELOG.md, as changelog.gz) beside the Debian one, hence a Debian
# revision.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SOURCE qoptpcparser)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QO_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# CPack's own shlibs would warn of the resource module, which has no
# versioned soname by design; the two libraries get theirs below.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)

set(QO_DEB_SHLIBDEPS_DIRS)
foreach(triple library:${QO_LIB_PACKAGE}:libQoPTPCParser platform:${QO_PLATFORM_PACKAGE}:libqoplatform)
  string(REPLACE ":" ";" triple ${triple})
  list(GET triple 0 component)
  list(GET triple 1 QO_SHLIB_PACKAGE)
  list(GET triple 2 QO_SHLIB_NAME)
  string(TOUPPER ${component} upper)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/shlibs.in
    ${PROJECT_BINARY_DIR}/debian/${component}/shlibs @ONLY)
  # The ldconfig trigger stands for CPack's postinst and postrm, which call
  # ldconfig themselves and which scripts/package takes out again.
  set(CPACK_DEBIAN_${upper}_PACKAGE_CONTROL_EXTRA
    ${PROJECT_BINARY_DIR}/debian/${component}/shlibs
    ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
endforeach()

# dpkg-shlibdeps finds our libraries in the build tree, but knows only the
# packages installed (CPack passes --ignore-missing-info), so what ours need
# of each other is written here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
set(qo_exact "(= ${PROJECT_VERSION}-1)")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${QO_LIB_PACKAGE})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS "${QO_PLATFORM_PACKAGE} ${qo_exact}")
set(CPACK_DEBIAN_PLATFORM_PACKAGE_NAME ${QO_PLATFORM_PACKAGE})
set(CPACK_DEBIAN_TOOL_PACKAGE_NAME ${QO_TOOL_PACKAGE})
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "${QO_LIB_PACKAGE} ${qo_exact}, ${QO_PLATFORM_PACKAGE} ${qo_exact}")
# The completion is read by bash-completion, which the tool does not need.
set(CPACK_DEBIAN_TOOL_PACKAGE_RECOMMENDS bash-completion)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${QO_DEV_PACKAGE})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# Development files are of no use without the libraries of the same version.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
  "${QO_LIB_PACKAGE} ${qo_exact}, ${QO_PLATFORM_PACKAGE} ${qo_exact}")
# The extension is built for the interpreter's minor version, whose ABI it
# takes.
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME ${QO_PYTHON_PACKAGE})
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(qo_python_version ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR})
math(EXPR qo_python_next "${Python_VERSION_MINOR} + 1")
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
  "${QO_LIB_PACKAGE} ${qo_exact}, ${QO_PLATFORM_PACKAGE} ${qo_exact}, python3 (>= ${qo_python_version}~), python3 (<< ${Python_VERSION_MAJOR}.${qo_python_next})")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION
  "Print Schema reader into plain records - Python 3 module
qoptpcparser reads PrintTicket and PrintCapabilities documents of the
Print Schema into Python records with QoPTPCParser, and gives the checks,
offers, differences and findings of the ptpc tool.")
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION
  "Print Schema reader into plain C++ records - library
QoPTPCParser reads PrintTicket and PrintCapabilities documents of the
Print Schema from a COM stream and hands a host their features, options,
properties and parameters as plain C++ records. This package holds the
library and its resource module.")
set(CPACK_DEBIAN_PLATFORM_DESCRIPTION
  "platform stand-in of the QoPTPCParser library
The platform stand-in of QoPTPCParser: COM, BSTR, VARIANT, the XML DOM
over libxml2, module loading and CString, which the library and its hosts
share.")
set(CPACK_DEBIAN_TOOL_DESCRIPTION
  "show what QoPTPCParser reads from Print Schema documents
ptpc shows what QoPTPCParser reads from PrintTicket and PrintCapabilities
documents: their records as JSON or text, whether they load, what a printer
offers, what differs between two documents, and whether a printer honours a
ticket.")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
  "Print Schema reader into plain C++ records - development files
Headers, CMake package and pkg-config file for building hosts of
QoPTPCParser.")

include(CPack)
