#!/usr/bin/env bash
# scripts/check-layers reads what the compiler included: fixtures of compile
# commands and dependency files, each as the compiler writes them, with an
# include that reaches up through a relative path, one that reaches the
# mutable machine through another header, a downward one, a stale object
# the build no longer makes, and an object not built.
set -euo pipefail
source_dir="$(cd "$1" && pwd)"
check="$source_dir/scripts/check-layers"
. "$(dirname "$0")/script_test.sh"
temporary_folder check_layers
scratch="$folder"

# One build folder: one object of SOURCE whose dependency file lists HEADERS.
make_build() {
  local build="$scratch/$1" source="$2"
  shift 2
  mkdir -p "$build/obj"
  printf '[{"directory": "%s", "command": "c++ -o obj/one.o -c %s", "file": "%s"}]\n' \
    "$build" "$source_dir/$source" "$source_dir/$source" >"$build/compile_commands.json"
  {
    printf 'obj/one.o: %s' "$source_dir/$source"
    for header in "$@"; do printf ' \\\n %s' "$header"; done
    printf '\n'
  } >"$build/obj/one.o.d"
}

# expect NAME STATUS TEXT: the check of build NAME exits STATUS, saying TEXT.
expect() {
  local build="$scratch/$1" status="$2" text="$3" output rc=0
  output="$("$check" "$build" 2>&1)" || rc=$?
  [ "$rc" -eq "$status" ] || fail "$1: exit $rc, not $status: $output"
  grep -qF -- "$text" <<<"$output" || fail "$1: no \"$text\" in: $output"
}

make_build relative_up pc/terminal/terminal_front_end.cpp \
  "$source_dir/pc/terminal/../bios/video.h" /usr/include/stdio.h
expect relative_up 1 "pc/terminal/terminal_front_end.cpp: reaches pc/bios/video.h (pc/bios is not below pc/terminal)"

make_build machine_through_a_header pc/browser/browser_front_end.cpp \
  "$source_dir/pc/browser/browser_front_end.h" "$source_dir/pc/machine/the_machine.h"
expect machine_through_a_header 1 "reaches pc/machine/the_machine.h (not a front end's to reach)"

make_build services_from_records pc/host/records/trace.cpp "$source_dir/pc/host/services/services.h"
expect services_from_records 1 "pc/host/records/trace.cpp: reaches pc/host/services/services.h"

make_build downward pc/window/window_front_end.cpp \
  "$source_dir/pc/window/window_front_end.h" "$source_dir/pc/host/front_end/front_end.h" \
  "$source_dir/pc/host/run/settings.h" "$source_dir/pc/machine/machine.h" \
  "$scratch/downward/generated/fonts.h"
expect downward 0 "every include downward"

# A dependency file the compile commands no longer name is not read.
make_build stale pc/window/window_front_end.cpp "$source_dir/pc/host/front_end/front_end.h"
mkdir -p "$scratch/stale/old"
printf 'old/gone.o: %s \\\n %s\n' "$source_dir/pc/window/window_front_end.cpp" \
  "$source_dir/pc/dos/files.h" >"$scratch/stale/old/gone.o.d"
expect stale 0 "every include downward"

make_build not_built pc/window/window_front_end.cpp
rm "$scratch/not_built/obj/one.o.d"
expect not_built 1 "objects not built"
expect no_such_build 1 "build it first"

finish "check-layers: reads what the compiler included"
