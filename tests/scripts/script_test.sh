# What the scripts' tests share, sourced by each: fail() says a failure and
# counts it; temporary_folder TAG makes $folder, removed when the test ends;
# finish SUMMARY ends the test, saying SUMMARY when nothing failed.
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

temporary_folder() {
  folder="$(mktemp -d "${TMPDIR:-/tmp}/pc_test_$1_XXXXXX")"
  trap 'rm -rf "$folder"' EXIT
}

finish() {
  if [ "$failures" -eq 0 ]; then echo "$1"; fi
  exit "$((failures > 0))"
}
