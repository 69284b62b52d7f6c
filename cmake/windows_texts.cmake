# The zip's plain texts, with Windows line ends: README.txt (from
# data/windows-readme.txt), LICENSE.txt, and FONTS.txt, the stroked fonts'
# licence quoted as it stands in their copyright file, whose acknowledgements
# must go with the data. SOURCE is the source folder, OUT the zip's folder.
function(write_dos name text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${OUT}/${name}" "${text}")
endfunction()

file(READ "${SOURCE}/data/windows-readme.txt" readme)
write_dos(README.txt "${readme}")
file(READ "${SOURCE}/LICENSE" licence)
write_dos(LICENSE.txt "${licence}")

set(copyright /usr/share/doc/hershey-fonts-data/copyright)
file(READ "${copyright}" text)
string(REGEX MATCH "License: hershey-license\n( [^\n]*\n)+" fonts "${text}")
if(NOT fonts)
  message(FATAL_ERROR "${copyright}: no hershey-license paragraph")
endif()
string(REGEX REPLACE "^License: hershey-license\n" "" fonts "${fonts}")
string(REGEX REPLACE "(^|\n) " "\\1" fonts "${fonts}")
string(REGEX REPLACE "(^|\n)\\.(\n|$)" "\\1\\2" fonts "${fonts}")
write_dos(FONTS.txt "The stroked fonts (*.jhf), from Debian's hershey-fonts-data:\n\n${fonts}")
