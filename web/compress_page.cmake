# Writes beside each of the page's files that compresses (not the pictures,
# which are compressed already) its gzip copy FILE.gz and, where brotli is
# given, its brotli copy FILE.br, each at the best ratio: a static host that
# sends such copies to browsers that take them (a web server's "static"
# compression) moves a third of the bytes.
#   cmake -DPAGE=DIR -DGZIP=gzip [-DBROTLI=brotli] -P compress_page.cmake
file(GLOB files ${PAGE}/*.html ${PAGE}/*.css ${PAGE}/*.js ${PAGE}/*.wasm ${PAGE}/*.svg ${PAGE}/*.webmanifest)
foreach(file ${files})
  # -n: no name or time inside, so the same build gives the same copy.
  execute_process(COMMAND ${GZIP} -9 -n -k -f ${file} COMMAND_ERROR_IS_FATAL ANY)
  if(BROTLI)
    execute_process(COMMAND ${BROTLI} -q 11 -k -f ${file} COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
