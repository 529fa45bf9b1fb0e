# Makes the page's service worker (service-worker.js.in) for the page's
# folder as it is: the list of its files, and a cache named by a hash of them.
#   cmake -DPAGE=DIR -DTEMPLATE=FILE -P keep_page.cmake
# The compressed copies (compress_page.cmake) are the same files again: a
# browser never asks for them by name.
file(GLOB page_files RELATIVE ${PAGE} ${PAGE}/*)
list(REMOVE_ITEM page_files service-worker.js)
list(FILTER page_files EXCLUDE REGEX "\\.(gz|br)$")
list(SORT page_files)
set(contents "")
set(PAGE_FILES "\"./\"")
foreach(file ${page_files})
  if(IS_DIRECTORY ${PAGE}/${file})
    continue()
  endif()
  file(SHA256 ${PAGE}/${file} hash)
  string(APPEND contents "${file} ${hash}\n")
  string(APPEND PAGE_FILES ", \"${file}\"")
endforeach()
string(SHA256 build "${contents}")
string(SUBSTRING ${build} 0 16 PAGE_BUILD)
configure_file(${TEMPLATE} ${PAGE}/service-worker.js @ONLY)
