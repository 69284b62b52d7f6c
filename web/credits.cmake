# Writes the page's index.html (IN to OUT) with @HERSHEY_ACKNOWLEDGEMENTS@
# replaced by the licence of the stroked fonts' data, quoted as it stands in
# their copyright file (COPYRIGHT), whose acknowledgements must go with the
# data.
file(READ "${COPYRIGHT}" text)
string(REGEX MATCH "License: hershey-license\n( [^\n]*\n)+" licence "${text}")
if(NOT licence)
  message(FATAL_ERROR "${COPYRIGHT}: no hershey-license paragraph")
endif()
string(REGEX REPLACE "^License: hershey-license\n" "" licence "${licence}")
string(REGEX REPLACE "(^|\n) " "\\1" licence "${licence}")
string(REPLACE "&" "&amp;" licence "${licence}")
string(REPLACE "<" "&lt;" licence "${licence}")
string(REPLACE ">" "&gt;" licence "${licence}")
string(STRIP "${licence}" licence)
file(READ "${IN}" page)
string(REPLACE "@HERSHEY_ACKNOWLEDGEMENTS@" "${licence}" page "${page}")
file(WRITE "${OUT}" "${page}")
