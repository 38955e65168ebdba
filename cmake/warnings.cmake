# Every target of ours compiles with the same warnings, all of them errors.
function(brasq_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()
