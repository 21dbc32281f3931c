#!/usr/bin/env bash
# Runs one test entry between two looks of the entry guard (entry_guard.cpp):
# whatever the entry started and left running, or installed as a service and
# left there, is ended or removed and fails this entry, not a later one.
#   run_entry.sh <bv_entry_guard.exe> <command...>
set -u
guard=$1
shift
wine_exec="$(dirname "$0")/../../tools/wine-exec.sh"
record=$(mktemp "${TMPDIR:-/tmp}/bv-entry.XXXXXX")
trap 'rm -f "$record"' EXIT
"$wine_exec" "$guard" before "$record" </dev/null || { echo "entry guard: could not look before the entry"; exit 1; }
"$@"
rc=$?
"$wine_exec" "$guard" after "$record" </dev/null || { [ "$rc" != 0 ] || rc=1; }
exit "$rc"
