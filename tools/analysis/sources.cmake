# The analyses that ptpc and the Python module share (tools/CMakeLists.txt),
# on Linux and Windows alike.
set(QO_ANALYSIS_SOURCES output.cpp document_kind.cpp fate.cpp load_check.cpp load_witness.cpp
    memory_watch.cpp keyword_sources.cpp record_json.cpp schema_view.cpp terminal_text.cpp
    features_json.cpp diff.cpp validate.cpp)
list(TRANSFORM QO_ANALYSIS_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
