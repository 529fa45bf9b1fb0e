# Joins the page's scripts, in the order given, into the one file the page
# loads. Each begins "use strict" and keeps its names in a closure of its own,
# so that joined they run as they would one after another.
#   cmake -DOUTPUT=FILE "-DSCRIPTS=A.js;B.js;..." -P join_scripts.cmake
set(joined "")
foreach(script ${SCRIPTS})
  file(READ ${script} text)
  get_filename_component(name ${script} NAME)
  string(APPEND joined "// ---- ${name}\n${text}")
endforeach()
file(WRITE ${OUTPUT}.partial "${joined}")
file(RENAME ${OUTPUT}.partial ${OUTPUT})
