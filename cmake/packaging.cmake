# Release packages, made by CPack: on Linux a Debian package of the command line
# with its man page; in the Windows build a zip of both programs. Each carries
# the README. scripts/package.sh builds them.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_PACKAGE_NAME brasquellotherin)
set(CPACK_PACKAGE_VENDOR "The Brasquellotherin developers")
set(CPACK_PACKAGE_CONTACT "The Brasquellotherin developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "list the DLL functions that Visual Basic 6 programs declare")
set(CPACK_PACKAGE_DESCRIPTION
    "Brasquellotherin reads the Declare ... Lib table of a Visual Basic 6 program,
ActiveX DLL or OCX straight from the image's VB project structures and lists
each function with its library, as text, JSON lines or CSV. It only reads the
files it is given.")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64)
  install(TARGETS Brasquellotherin brasquellotherin-cli RUNTIME DESTINATION .)
  # The README as a Windows text file: CR LF line ends, and a byte-order mark so
  # that every Notepad reads it as UTF-8.
  file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
  string(REPLACE "\r\n" "\n" readme "${readme}")
  string(REPLACE "\n" "\r\n" readme "${readme}")
  string(ASCII 239 187 191 byte_order_mark)
  file(WRITE ${PROJECT_BINARY_DIR}/README.txt "${byte_order_mark}${readme}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # dpkg-shlibdeps names the packages of every shared library the program links.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  install(TARGETS brasquellotherin-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # The man page, written by help2man from the program's --help and --version.
  find_program(BRASQ_HELP2MAN help2man REQUIRED)
  set(man_page ${CMAKE_CURRENT_BINARY_DIR}/brasquellotherin-cli.1)
  add_custom_command(
    OUTPUT ${man_page}.gz
    COMMAND ${BRASQ_HELP2MAN} --no-info --section=1 --name=${CPACK_PACKAGE_DESCRIPTION_SUMMARY}
            --output=${man_page} $<TARGET_FILE:brasquellotherin-cli>
    COMMAND gzip -9nf ${man_page}
    DEPENDS brasquellotherin-cli
    VERBATIM)
  add_custom_target(brasq_man_page ALL DEPENDS ${man_page}.gz)
  install(FILES ${man_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${doc_dir})
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian-copyright DESTINATION ${doc_dir} RENAME copyright)
endif()

include(CPack)
