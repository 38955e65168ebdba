# The window program Brasquellotherin.exe (Windows only): the Win32 window and
# its system services, the resources, the entry point.
add_library(brasq_form1_win32 STATIC
  ${PROJECT_SOURCE_DIR}/platform/win32/clipboard_win32.cpp
  ${PROJECT_SOURCE_DIR}/platform/win32/dropped_files_win32.cpp
  ${PROJECT_SOURCE_DIR}/platform/win32/file_query_win32.cpp
  ${PROJECT_SOURCE_DIR}/platform/win32/form1_program.cpp
  ${PROJECT_SOURCE_DIR}/platform/win32/form1_window.cpp
  ${PROJECT_SOURCE_DIR}/platform/win32/message_box_win32.cpp
  ${PROJECT_SOURCE_DIR}/platform/win32/open_file_dialog_win32.cpp)
target_link_libraries(brasq_form1_win32 PUBLIC brasq_ui comctl32 comdlg32 shell32 shlwapi gdi32 user32)
brasq_warnings(brasq_form1_win32)

# Icon and manifest, for the program and for the tests that create its window.
# The manifest carries the project version.
configure_file(res/brasquellotherin.manifest.in res/brasquellotherin.manifest @ONLY)
add_library(brasq_gui_resources OBJECT ${CMAKE_CURRENT_SOURCE_DIR}/res/brasquellotherin.rc)
target_include_directories(brasq_gui_resources PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/res)
set_source_files_properties(res/brasquellotherin.rc PROPERTIES
                            OBJECT_DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/res/brasquellotherin.manifest)

add_executable(Brasquellotherin WIN32 gui_main.cpp $<TARGET_OBJECTS:brasq_gui_resources>)
target_link_libraries(Brasquellotherin PRIVATE brasq_form1_win32 brasq_startup)
target_link_options(Brasquellotherin PRIVATE -municode)
target_compile_options(Brasquellotherin PRIVATE -municode)
brasq_warnings(Brasquellotherin)
brasq_version_resource(Brasquellotherin "Brasquellotherin")
