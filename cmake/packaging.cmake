# Release packages, made by CPack: on Linux a Debian package of the command line
# with its man page and the record validator; in the Windows build a zip of both
# programs. Each carries the README, the guides of docs/ that its user reads,
# and the licence.
# scripts/package.sh builds them from the trees the test command tests.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Installing (and so CPack) builds nothing: scripts/package.sh builds
# brasq_package_contents, so that a tree with its tests still to build can be
# packaged without them.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_PACKAGE_NAME brasquellotherin)
set(CPACK_PACKAGE_VENDOR "${BRASQ_COPYRIGHT_HOLDER}")
# The project's address; the changelog's entries are signed with it too.
set(BRASQ_MAINTAINER "${BRASQ_COPYRIGHT_HOLDER} <maintainers@brasquellotherin.example>")
set(CPACK_PACKAGE_CONTACT "${BRASQ_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "list the DLL functions that Visual Basic 6 programs declare")
set(CPACK_PACKAGE_DESCRIPTION
    "Brasquellotherin reads the Declare ... Lib table of a Visual Basic 6 program,
ActiveX DLL or OCX straight from the image's VB project structures and lists
each function with its library, as text, JSON lines or CSV. It only reads the
files it is given. Reading archives (--archives) needs libarchive13.")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64)
  install(TARGETS Brasquellotherin brasquellotherin-cli RUNTIME DESTINATION .)
  add_custom_target(brasq_package_contents DEPENDS Brasquellotherin brasquellotherin-cli)

  # brasq_windows_text(SOURCE NAME): SOURCE as the Windows text file NAME (a
  # path in the zip's folder): CR LF line ends, and a byte-order mark so that
  # every Notepad reads it as UTF-8.
  function(brasq_windows_text source name)
    file(READ ${source} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    string(ASCII 239 187 191 byte_order_mark)
    file(WRITE ${PROJECT_BINARY_DIR}/${name} "${byte_order_mark}${text}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    get_filename_component(folder ./${name} DIRECTORY)
    install(FILES ${PROJECT_BINARY_DIR}/${name} DESTINATION ${folder})
  endfunction()
  brasq_windows_text(${PROJECT_SOURCE_DIR}/README.md README.txt)
  # The guides of the programs in the zip, as text files in a folder docs
  # (the README links them as docs/NAME.md), with the window's picture.
  foreach(guide command-line window accepted-files)
    brasq_windows_text(${PROJECT_SOURCE_DIR}/docs/${guide}.md docs/${guide}.txt)
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/docs/window.png DESTINATION docs)
  brasq_windows_text(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)
  brasq_windows_text(${CMAKE_CURRENT_LIST_DIR}/windows-third-party-notices.txt THIRD-PARTY-NOTICES.txt)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BRASQ_MAINTAINER}")
  # dpkg-shlibdeps names the packages of every shared library the program links.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # libarchive is loaded only by --archives (archives/archive_library.h), which
  # without it ends with a message naming this package: recommended, not needed.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libarchive13")
  install(TARGETS brasquellotherin-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # lintian reports no error or warning on the package. Of its notes (-I), one
  # is answered here (symbols bound at start-up, "hardening-no-bindnow"); two
  # stay, on purpose: "hardening-no-fortify-functions" (the program calls no C
  # library function that fortifying would check) and
  # "binary-has-unneeded-section .comment" (the compiler's version note, a few
  # bytes). Built a file at a time, the program may also draw
  # "spelling-error-in-binary syste system": no misspelling, but two of its
  # messages that the compiler stored in overlapping pieces.
  target_link_options(brasquellotherin-cli PRIVATE -Wl,-z,now)

  # The man page, written by help2man from the program's --help and --version,
  # with sections of its own after them: examples, the reason codes (from the
  # README's table) and where the documentation is.
  find_program(BRASQ_HELP2MAN help2man REQUIRED)
  set(man_page ${CMAKE_CURRENT_BINARY_DIR}/brasquellotherin-cli.1)
  set(man_sections ${CMAKE_CURRENT_BINARY_DIR}/brasquellotherin-cli.h2m)
  add_custom_command(
    OUTPUT ${man_sections}
    COMMAND ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md
            -DTEMPLATE=${CMAKE_CURRENT_LIST_DIR}/brasquellotherin-cli.h2m.in -DOUTPUT=${man_sections}
            -P ${CMAKE_CURRENT_LIST_DIR}/man_sections.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${CMAKE_CURRENT_LIST_DIR}/brasquellotherin-cli.h2m.in
            ${CMAKE_CURRENT_LIST_DIR}/man_sections.cmake
    VERBATIM)
  add_custom_command(
    OUTPUT ${man_page}.gz
    COMMAND ${BRASQ_HELP2MAN} --no-info --section=1 --name=${CPACK_PACKAGE_DESCRIPTION_SUMMARY}
            --include=${man_sections} --output=${man_page} $<TARGET_FILE:brasquellotherin-cli>
    COMMAND gzip -9nf ${man_page}
    DEPENDS brasquellotherin-cli ${man_sections}
    VERBATIM)
  install(FILES ${man_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # A native package's history, in Debian's changelog format; its first entry
  # names the version the package is built as (the package stage checks it).
  set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog)
  add_custom_command(
    OUTPUT ${changelog}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/debian-changelog ${changelog}
    COMMAND gzip -9nf ${changelog}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/debian-changelog
    VERBATIM)
  add_custom_target(brasq_package_contents ALL DEPENDS brasquellotherin-cli ${man_page}.gz ${changelog}.gz)

  set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
  # Debian's machine-readable copyright file: the licence, and the notice of
  # the CLI11 code compiled into the program.
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian-copyright.in ${CMAKE_CURRENT_BINARY_DIR}/copyright @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright ${changelog}.gz ${PROJECT_SOURCE_DIR}/README.md
          DESTINATION ${doc_dir})
  # The guides of the command line and the Python module (the wheel beside the
  # package), where the README's links find them.
  install(FILES ${PROJECT_SOURCE_DIR}/docs/command-line.md ${PROJECT_SOURCE_DIR}/docs/python.md
          ${PROJECT_SOURCE_DIR}/docs/accepted-files.md DESTINATION ${doc_dir}/docs)

  # What else the guides point to, laid out as in the tree so that their links
  # find it: the guide to capabilities, the built-in rules as examples to copy
  # (the guide links each as ../rules/NAME.yml) and the Dask example.
  install(FILES ${PROJECT_SOURCE_DIR}/docs/rules.md DESTINATION ${doc_dir}/docs)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/rules/ DESTINATION ${doc_dir}/rules FILES_MATCHING PATTERN "*.yml")
  install(FILES ${PROJECT_SOURCE_DIR}/examples/dask_scan.py DESTINATION ${doc_dir}/examples)

  # The record validator, brasquellotherin-validate: the Python module's
  # validate.py with the schema beside it, where it looks, in the package's
  # data folder (a program must not need /usr/share/doc, which may be left
  # out), run through a link in /usr/bin. The guides' docs/record.schema.json
  # links to the same schema. It runs on Debian's Python with its JSON Schema
  # module (Draft 2020-12 needs version 4).
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3, python3-jsonschema (>= 4)")
  set(data_dir ${CMAKE_INSTALL_DATADIR}/${CPACK_PACKAGE_NAME})
  set(validator ${PROJECT_SOURCE_DIR}/python/brasquellotherin/validate.py)
  install(PROGRAMS ${validator} DESTINATION ${data_dir})
  install(FILES ${PROJECT_SOURCE_DIR}/docs/record.schema.json DESTINATION ${data_dir})
  set(links ${CMAKE_CURRENT_BINARY_DIR}/package-links)
  file(MAKE_DIRECTORY ${links}/bin ${links}/docs ${links}/run)
  file(CREATE_LINK ../${data_dir}/validate.py ${links}/bin/brasquellotherin-validate SYMBOLIC)
  install(FILES ${links}/bin/brasquellotherin-validate DESTINATION ${CMAKE_INSTALL_BINDIR})
  file(CREATE_LINK ../../../${CPACK_PACKAGE_NAME}/record.schema.json ${links}/docs/record.schema.json SYMBOLIC)
  install(FILES ${links}/docs/record.schema.json DESTINATION ${doc_dir}/docs)

  # Its man page, from its --help (run under the command's name).
  file(CREATE_LINK ${validator} ${links}/run/brasquellotherin-validate SYMBOLIC)
  set(validator_man_page ${CMAKE_CURRENT_BINARY_DIR}/brasquellotherin-validate.1)
  set(validator_man_sections ${CMAKE_CURRENT_BINARY_DIR}/brasquellotherin-validate.h2m)
  file(CONFIGURE OUTPUT ${validator_man_sections} CONTENT
       "[SEE ALSO]\nbrasquellotherin-cli(1); the record's fields: /usr/share/doc/brasquellotherin/docs/command-line.md\n")
  add_custom_command(
    OUTPUT ${validator_man_page}.gz
    COMMAND ${BRASQ_HELP2MAN} --no-info --section=1 --version-string=${PROJECT_VERSION}
            "--name=check brasquellotherin-cli's jsonl records against their schema"
            --include=${validator_man_sections} --output=${validator_man_page} ${links}/run/brasquellotherin-validate
    COMMAND gzip -9nf ${validator_man_page}
    DEPENDS ${validator} ${validator_man_sections}
    VERBATIM)
  add_custom_target(brasq_validator_man_page DEPENDS ${validator_man_page}.gz)
  add_dependencies(brasq_package_contents brasq_validator_man_page)
  install(FILES ${validator_man_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

include(CPack)
