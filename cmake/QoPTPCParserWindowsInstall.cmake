# What `cmake --install` of the Windows build lays out, and the .zip of it
# that CPack makes (cpack -G ZIP; scripts/test-windows checks the zip):
#   bin/      QoPTPCParser.dll, QoPTPCParserRes.dll and ptpc.exe, stripped;
#             the library and the tool each with its debug information in a
#             .debug file beside it that the binary names in its
#             .gnu_debuglink (the resource module has none)
#   lib/      the import library QoPTPCParser.dll.a, QoPTPCParser.def, and
#             libqoplatform.a: CString and the COM support for the host's
#             own side of the records
#   include/  QoPTPCParser.h, QoPTPCCodes.h, QoPTPCParserRes.h and the headers
#             they need
# The headers lie in include/ itself: a host puts that folder before the
# toolchain's, since its comdef.h is the one the library was built with.
install(TARGETS QoPTPCParser ptpc RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)
install(TARGETS QoPTPCParserRes LIBRARY DESTINATION bin)
install(TARGETS qoplatform ARCHIVE DESTINATION lib)
install(FILES ${PROJECT_SOURCE_DIR}/src/win32/QoPTPCParser.def DESTINATION lib)
install(FILES
  ${PROJECT_SOURCE_DIR}/include/QoPTPCParser.h
  ${PROJECT_SOURCE_DIR}/include/QoPTPCCodes.h
  ${PROJECT_SOURCE_DIR}/resources/include/QoPTPCParserRes.h
  ${PROJECT_SOURCE_DIR}/platform/mfc/include/afxstr.h
  ${PROJECT_SOURCE_DIR}/platform/mfc/include/qo_utf8.h
  ${PROJECT_SOURCE_DIR}/platform/comsupport/include/comdef.h
  ${PROJECT_SOURCE_DIR}/platform/comsupport/include/comip.h
  ${PROJECT_SOURCE_DIR}/platform/comsupport/include/comutil.h
  ${PROJECT_SOURCE_DIR}/platform/win32/include/qo_win32.h
  DESTINATION include)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION .)

install(CODE "set(QO_OBJCOPY \"${CMAKE_OBJCOPY}\")
set(QO_STRIP \"${CMAKE_STRIP}\")
set(QO_SPLIT_BINARIES QoPTPCParser.dll ptpc.exe)")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/QoPTPCParserSplitDebug.cmake)

set(CPACK_PACKAGE_NAME QoPTPCParser)
set(CPACK_PACKAGE_VENDOR "The QoPTPCParser developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME QoPTPCParser-${PROJECT_VERSION}-win64)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR ZIP)
# The install above strips; CPack's own stripping would leave nothing to
# split off.
set(CPACK_STRIP_FILES OFF)
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)
