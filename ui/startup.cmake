# Start-up and close of the main window, the command line and the remembered
# placement: portable logic over the interfaces of platform/ and the window.
add_library(brasq_startup STATIC startup.cpp startup_command_line.cpp startup_form.cpp startup_setting_text.cpp)
target_link_libraries(brasq_startup PUBLIC brasq_ui brasq_shell brasq_platform)
target_include_directories(brasq_startup PUBLIC ${PROJECT_SOURCE_DIR})
brasq_warnings(brasq_startup)
