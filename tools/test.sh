#!/usr/bin/env bash
# The test command: installs what is missing, builds both configurations,
# fuzzes each fuzz target for a few seconds (BV_FUZZ_SECONDS, 0 skips) and
# runs every test under Wine on a virtual display.
#
# Most of the tests' time is spent waiting on the program under test, so the
# work they do not need (the build that cannot run here, the fuzzing) runs
# beside them at the lowest priority; the command fails when either fails.
set -euo pipefail
source "$(dirname "$0")/env.sh"
fuzz_seconds=${BV_FUZZ_SECONDS:-3}

bv_setup
bv_choose_arch
bv_build "$BV_ARCH"

beside_log="$BV_BUILD/beside-tests.log"
(
  renice -n 19 "$BASHPID" >/dev/null
  if [ "$BV_ARCH" != i686 ] && [ "${BV_ONLY_RUNNABLE:-0}" != 1 ]; then bv_build i686; fi
  if [ "$fuzz_seconds" != 0 ]; then bash "$BV_ROOT/tools/fuzz.sh" "$fuzz_seconds"; fi
) >"$beside_log" 2>&1 &
beside_pid=$!

trap 'kill "$beside_pid" 2>/dev/null || true; bv_cleanup' EXIT
bv_display
bv_prefix
cd "$BV_BUILD/$BV_ARCH"
tests_status=0
ctest --output-on-failure "$@" || tests_status=$?

beside_status=0
wait "$beside_pid" || beside_status=$?
cat "$beside_log"
if [ "$beside_status" != 0 ]; then
  echo "the build or the fuzzing beside the tests failed (log: $beside_log)" >&2
fi
[ "$tests_status" = 0 ] && [ "$beside_status" = 0 ]
