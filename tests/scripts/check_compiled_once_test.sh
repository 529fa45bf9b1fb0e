#!/usr/bin/env bash
# scripts/check-compiled-once, which scripts/test runs over its builds: it
# passes a build whose every source is compiled once (in each build apart),
# and fails one whose source is compiled into two targets, naming the source
# and both objects. The builds are compile command files as CMake writes
# them, with "command" (Makefiles) and with "arguments".
set -euo pipefail
check="$1/scripts/check-compiled-once"
. "$(dirname "$0")/script_test.sh"
temporary_folder compiled_once

mkdir -p "$folder/native" "$folder/web" "$folder/twice"
cat >"$folder/native/compile_commands.json" <<JSON
[{"directory": "$folder/native/a", "command": "c++ -Ia -o CMakeFiles/a.dir/x.cpp.o -c $folder/src/x.cpp", "file": "$folder/src/x.cpp"},
 {"directory": "$folder/native/b", "command": "c++ -o CMakeFiles/b.dir/y.cpp.o -c $folder/src/y.cpp", "file": "$folder/src/y.cpp"}]
JSON
cat >"$folder/web/compile_commands.json" <<JSON
[{"directory": "$folder/web", "arguments": ["em++", "-o", "CMakeFiles/a.dir/x.cpp.o", "-c", "../src/x.cpp"], "file": "../src/x.cpp"}]
JSON
cat >"$folder/twice/compile_commands.json" <<JSON
[{"directory": "$folder/twice", "command": "c++ -o CMakeFiles/a.dir/x.cpp.o -c $folder/src/x.cpp", "file": "$folder/src/x.cpp"},
 {"directory": "$folder/twice/tools", "command": "c++ -fPIC -o CMakeFiles/t.dir/x.cpp.o -c ../../src/x.cpp", "file": "../../src/x.cpp"}]
JSON

shown="$("$check" "$folder/native" "$folder/web" 2>&1)" || fail "two builds compiling each source once failed: $shown"

status=0
shown="$("$check" "$folder/native" "$folder/twice" 2>&1)" || status=$?
[ "$status" -eq 1 ] || fail "a source compiled twice gave status $status, not 1: $shown"
grep -q "src/x.cpp is compiled 2 times" <<<"$shown" || fail "the source is not named: $shown"
grep -q "CMakeFiles/a.dir/x.cpp.o, CMakeFiles/t.dir/x.cpp.o" <<<"$shown" || fail "the objects are not named: $shown"
[ "$(grep -c "compiled" <<<"$shown")" -eq 1 ] || fail "more than the one finding: $shown"

status=0
shown="$("$check" "$folder/missing" 2>&1)" || status=$?
[ "$status" -eq 1 ] && grep -q "cannot read" <<<"$shown" || fail "a build with no compile commands passed: $shown"
finish "check-compiled-once: passes sources compiled once, names one compiled twice"
