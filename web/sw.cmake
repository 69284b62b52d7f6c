# Writes the service worker (OUT) from its template (IN): the cache's name
# is made from the contents of the page's files (FILES, a list of names in
# DIR), so that it changes with every build that changes the page.
set(_all "")
foreach(file IN LISTS FILES)
  file(SHA256 ${DIR}/${file} _hash)
  string(APPEND _all "${file} ${_hash}\n")
endforeach()
string(SHA256 _id "${_all}")
string(SUBSTRING ${_id} 0 16 VELNOX_CACHE_ID)
set(_quoted "'./'")
foreach(file IN LISTS FILES)
  string(APPEND _quoted ", './${file}'")
endforeach()
set(VELNOX_CACHE_FILES "${_quoted}")
configure_file(${IN} ${OUT} @ONLY)
