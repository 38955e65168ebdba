# brasq_headers(TARGET SCOPE FOLDER): makes the headers of FOLDER (a folder of
# the source tree, such as "analysis") includable as "FOLDER/name.h" by TARGET
# (and, with SCOPE PUBLIC, by whatever links it), and nothing else of the tree.
# A layer thus reaches only the headers of the targets it links: an include
# that points the wrong way fails to build. Each folder gets its own include
# root in the build tree holding one link to it.
function(brasq_headers target scope folder)
  set(root ${CMAKE_BINARY_DIR}/headers/${folder})
  set(link ${root}/${folder})
  if(NOT EXISTS ${link})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${link} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()
