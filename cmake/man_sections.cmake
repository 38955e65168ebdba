# The sections that help2man adds to the man page after those it makes from
# --help: run as a script (cmake -DREADME=... -DTEMPLATE=... -DOUTPUT=... -P).
# The reason codes come from the README's table, their one description, which
# the tests hold to the codes the analysis gives; the rest is TEMPLATE, whose
# @BRASQ_REASON_CODES@ becomes one tagged paragraph a code.

# Markdown of a table cell as roff: backslashes escaped, `code` in bold with
# its hyphens as minus signs, links as their text, the dashes and signs of
# the table as roff's own.
function(brasq_roff_of markdown out)
  set(text "${markdown}")
  string(REPLACE "\\|" "|" text "${text}")
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "\\[([^]]*)\\]\\([^)]*\\)" "\\1" text "${text}")
  set(roff "")
  while(text MATCHES "^([^`]*)`([^`]*)`(.*)$")
    set(code "${CMAKE_MATCH_2}")
    string(REPLACE "-" "\\-" code "${code}")
    string(APPEND roff "${CMAKE_MATCH_1}\\fB${code}\\fR")
    set(text "${CMAKE_MATCH_3}")
  endwhile()
  string(APPEND roff "${text}")
  # Characters that a page shown in plain ASCII would lose.
  string(REPLACE "–" "\\(en" roff "${roff}")
  string(REPLACE "−" "\\-" roff "${roff}")
  string(REPLACE "…" "..." roff "${roff}")
  string(REPLACE "×" "\\(mu" roff "${roff}")
  # A line that starts with a dot or a quote would be read as a request.
  if(roff MATCHES "^[.']")
    set(roff "\\&${roff}")
  endif()
  set(${out} "${roff}" PARENT_SCOPE)
endfunction()

file(STRINGS "${README}" lines ENCODING UTF-8)
set(BRASQ_REASON_CODES "")
set(in_section FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^#+ Why a file was refused")
    set(in_section TRUE)
  elseif(line MATCHES "^#")
    set(in_section FALSE)
  elseif(in_section AND line MATCHES "^\\| `([a-z0-9-]+)` \\| ([a-z]+) \\| (.*) \\|$")
    set(code "${CMAKE_MATCH_1}")
    set(outcome "${CMAKE_MATCH_2}")
    brasq_roff_of("${CMAKE_MATCH_3}" meaning)
    string(REPLACE "-" "\\-" code "${code}")
    string(APPEND BRASQ_REASON_CODES ".TP\n\\fB${code}\\fR (${outcome})\n${meaning}\n")
  endif()
endforeach()
if(BRASQ_REASON_CODES STREQUAL "")
  message(FATAL_ERROR "${README} has no table of reason codes under \"Why a file was refused\"")
endif()
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
