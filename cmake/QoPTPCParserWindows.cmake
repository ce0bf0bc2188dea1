# The build for 64-bit Windows (cmake/toolchains/mingw-w64-x86_64.cmake,
# preset "windows"). The library, the tool and the tests are the same
# sources as on Linux; the platform is the system's own (COM, OLE
# Automation, MSXML 6, the loader), so of platform/ only what the toolchain
# lacks is built: the compiler COM support, CString and the application
# framework, as a static library that each module links, so that the
# library depends on system DLLs and its resource module only.
enable_language(RC)

# Module names as the platform knows them: QoPTPCParser.dll, not
# libQoPTPCParser.dll.
set(CMAKE_SHARED_LIBRARY_PREFIX "")
set(CMAKE_SHARED_MODULE_PREFIX "")
set(CMAKE_IMPORT_LIBRARY_PREFIX "")
# The toolchain's own runtime (libstdc++, libgcc, winpthread) goes into each
# binary, so that the build tree runs as it is. All binaries still share the
# system's C runtime and so its heap: a host deletes what the library made.
add_link_options(-static)

set(QO_PLATFORM_DIR ${PROJECT_SOURCE_DIR}/platform)
add_library(qoplatform STATIC
  ${QO_PLATFORM_DIR}/comsupport/src/com_error.cpp
  ${QO_PLATFORM_DIR}/mfc/src/cstring.cpp
  ${QO_PLATFORM_DIR}/mfc/src/utf8.cpp
  ${QO_PLATFORM_DIR}/kernel/src/utf.cpp
  ${QO_PLATFORM_DIR}/mfc/src/winapp.cpp
  ${QO_PLATFORM_DIR}/mfc/src/message_box.cpp
  ${QO_PLATFORM_DIR}/win32/src/win32_host.cpp)
add_library(QoPTPCParser::platform ALIAS qoplatform)
# The project's headers take QO_PLATFORM_API and WSTR from qo_win32.h, which
# every source that uses them gets first.
target_compile_options(qoplatform PUBLIC -include qo_win32.h)
target_include_directories(qoplatform PUBLIC
  ${QO_PLATFORM_DIR}/win32/include
  ${QO_PLATFORM_DIR}/comsupport/include
  ${QO_PLATFORM_DIR}/mfc/include)
target_include_directories(qoplatform PRIVATE ${QO_PLATFORM_DIR}/internal)
target_link_libraries(qoplatform PUBLIC ole32 oleaut32 shlwapi uuid user32 PRIVATE qo_warnings)
target_compile_features(qoplatform PUBLIC cxx_std_20)

# Each DLL's version resource, from the project's one version.
function(qo_version_resource module description)
  set(QO_RC_MODULE ${module})
  set(QO_RC_DESCRIPTION "${description}")
  configure_file(${PROJECT_SOURCE_DIR}/resources/version.rc.in
    ${CMAKE_BINARY_DIR}/resources/${module}.version.rc @ONLY)
endfunction()
qo_version_resource(QoPTPCParser "${PROJECT_DESCRIPTION}")
qo_version_resource(QoPTPCParserRes "${PROJECT_DESCRIPTION} (resources)")

# The resource module: the version resource and the string table, no code.
configure_file(${PROJECT_SOURCE_DIR}/resources/QoPTPCParserRes.rc.in
  ${CMAKE_BINARY_DIR}/resources/QoPTPCParserRes.rc @ONLY)
add_library(QoPTPCParserRes MODULE ${CMAKE_BINARY_DIR}/resources/QoPTPCParserRes.rc)
# Beside the library, where LoadLibraryW looks first.
set_target_properties(QoPTPCParserRes PROPERTIES LINKER_LANGUAGE CXX
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
# Data only, so there is no debug information to keep apart: stripped as linked.
target_link_options(QoPTPCParserRes PRIVATE -nostdlib -Wl,--entry=0 -s)

# The library proper: the shared library exports what the .def file lists
# and nothing else; the static one lets the tests reach the internal
# readers. The application object and the entry point belong to the DLL.
set(QO_SRC_DIR ${PROJECT_SOURCE_DIR}/src)
file(GLOB_RECURSE qo_library_sources CONFIGURE_DEPENDS
  ${QO_SRC_DIR}/frame/*.cpp ${QO_SRC_DIR}/xml/*.cpp ${QO_SRC_DIR}/schema/*.cpp
  ${QO_SRC_DIR}/capabilities/*.cpp ${QO_SRC_DIR}/ticket/*.cpp)
list(REMOVE_ITEM qo_library_sources ${QO_SRC_DIR}/frame/app.cpp)

add_library(qoptpc_objects OBJECT ${qo_library_sources})
target_include_directories(qoptpc_objects PUBLIC ${PROJECT_SOURCE_DIR}/include ${QO_SRC_DIR})
target_link_libraries(qoptpc_objects PUBLIC qoplatform PRIVATE qo_warnings)
target_compile_definitions(qoptpc_objects PRIVATE QOPTPCPARSER_BUILDING)

add_library(QoPTPCParser SHARED $<TARGET_OBJECTS:qoptpc_objects>
  ${QO_SRC_DIR}/frame/app.cpp ${QO_SRC_DIR}/win32/dllmain.cpp ${QO_SRC_DIR}/win32/QoPTPCParser.def
  ${CMAKE_BINARY_DIR}/resources/QoPTPCParser.version.rc)
add_library(QoPTPCParser::QoPTPCParser ALIAS QoPTPCParser)
target_include_directories(QoPTPCParser
  PRIVATE ${QO_SRC_DIR}
  PUBLIC ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/resources/include)
target_link_libraries(QoPTPCParser PUBLIC qoplatform PRIVATE qo_warnings)
target_compile_definitions(QoPTPCParser PRIVATE QOPTPCPARSER_BUILDING)
add_dependencies(QoPTPCParser QoPTPCParserRes)

add_library(qoptpc_static STATIC $<TARGET_OBJECTS:qoptpc_objects>)
target_include_directories(qoptpc_static PUBLIC ${PROJECT_SOURCE_DIR}/include ${QO_SRC_DIR})
target_link_libraries(qoptpc_static PUBLIC qoplatform)

# nlohmann-json and CLI11 are header-only: Debian's copies serve the cross
# build through a directory that holds only them (the rest of /usr/include
# belongs to the host's C library).
set(QO_HEADER_ONLY_DIR ${CMAKE_BINARY_DIR}/header-only)
file(MAKE_DIRECTORY ${QO_HEADER_ONLY_DIR})
foreach(dir nlohmann CLI)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing (Debian's nlohmann-json3-dev / libcli11-dev)")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${QO_HEADER_ONLY_DIR}/${dir} SYMBOLIC)
endforeach()
add_library(qo_header_only INTERFACE)
target_include_directories(qo_header_only SYSTEM INTERFACE ${QO_HEADER_ONLY_DIR})

include(${PROJECT_SOURCE_DIR}/tools/ptpc/sources.cmake)
add_executable(ptpc ${PROJECT_SOURCE_DIR}/tools/ptpc/main.cpp ${QO_PTPC_SOURCES})
target_compile_definitions(ptpc PRIVATE QOPTPC_VERSION="${PROJECT_VERSION}")
target_link_libraries(ptpc PRIVATE QoPTPCParser qoptpc_static qo_header_only qo_warnings)

include(${PROJECT_SOURCE_DIR}/cmake/QoPTPCParserWindowsInstall.cmake)

if(QOPTPC_BUILD_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()
