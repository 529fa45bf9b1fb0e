#!/usr/bin/env bash
# scripts/logged, which scripts/test runs its long steps through: silent
# while a step succeeds (all of its output in the log), and on a failure the
# step's status, the end of its log with the failure in it, and the log's name.
set -euo pipefail
logged="$1/scripts/logged"
. "$(dirname "$0")/script_test.sh"
temporary_folder logged

shown="$("$logged" "$folder/ok.log" sh -c 'seq 1 500; echo done >&2')"
[ -z "$shown" ] || fail "a step that succeeds printed: $shown"
[ "$(wc -l <"$folder/ok.log")" -eq 501 ] || fail "the log does not hold all the output"

status=0
shown="$("$logged" "$folder/bad.log" sh -c 'seq 1 500; echo "error: the thing that failed" >&2; exit 3')" || status=$?
[ "$status" -eq 3 ] || fail "a failed step's status is $status, not 3"
grep -q "FAILED (exit status 3)" <<<"$shown" || fail "no FAILED line: $shown"
grep -q "error: the thing that failed" <<<"$shown" || fail "the failure is not shown: $shown"
grep -q "$folder/bad.log" <<<"$shown" || fail "the log is not named: $shown"
[ "$(wc -l <<<"$shown")" -lt 70 ] || fail "the whole log was shown"
finish "logged: quiet on success, the failure shown"
