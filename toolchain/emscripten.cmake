# The web build (scripts/run web): CMake's settings for Debian's emscripten
# package (Debian 12: emscripten 3.1.6), from the package's own platform file.
#
#   cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=toolchain/emscripten.cmake -DPC_HOST_TOOLS=build
#
# emcc runs JavaScript tools of its own under node, which need Debian's acorn
# (node-acorn, in /usr/share/nodejs); a node that is not Debian's (one in
# /usr/local, or pyenv's) does not look there, so every compile and link
# sees NODE_PATH. The build uses no emscripten ports: they would be
# downloaded.
set(PC_EMSCRIPTEN_ROOT /usr/share/emscripten CACHE PATH "Where Debian's emscripten package lives")
include(${PC_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

set(PC_NODE_PATH /usr/share/nodejs CACHE PATH "Where Debian's node modules (acorn) live")
set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${PC_NODE_PATH})
set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${PC_NODE_PATH})
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${PC_NODE_PATH})
