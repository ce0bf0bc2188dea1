# The tool's sources but main.cpp, for ptpc_lib (tools/CMakeLists.txt), on
# Linux and Windows alike.
set(QO_PTPC_SOURCES tool.cpp commands.cpp input.cpp document_stream.cpp
    record_text.cpp columns.cpp documents.cpp
    features_command.cpp diff_command.cpp validate_command.cpp usage.cpp)
list(TRANSFORM QO_PTPC_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
