#!/usr/bin/env bash
# The package sets of scripts/install-packages: building and running fetch
# neither the page's toolchain nor the browser, the page's set has its
# toolchain, and the three sets together hold every package each names.
set -euo pipefail
script="$1/scripts/install-packages"
. "$(dirname "$0")/script_test.sh"

run_set="$("$script" --list run)"
[ -n "$run_set" ] || fail "the run set is empty"
for unwanted in emscripten node-acorn chromium chromium-driver python3-selenium clang googletest xvfb; do
  if grep -qx "$unwanted" <<<"$run_set"; then fail "the run set holds $unwanted"; fi
done
for wanted in build-essential cmake libsdl2-dev console-data; do
  grep -qx "$wanted" <<<"$run_set" || fail "the run set lacks $wanted"
done
page_set="$("$script" --list page)"
grep -qx emscripten <<<"$page_set" || fail "the page set lacks emscripten"
if grep -qx chromium <<<"$page_set"; then fail "the page set holds chromium (the tests' browser)"; fi
all="$("$script" --list | sort)"
[ "$all" = "$("$script" --list run page test | sort)" ] || fail "no set named is not all three"
grep -qx chromium <<<"$all" || fail "no set holds chromium"
# A set it does not have: refused, nothing listed.
if "$script" --list pages >/dev/null 2>&1; then fail "an unknown set was taken"; fi
finish "install-packages: the sets hold what they should"
