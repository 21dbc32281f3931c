#!/usr/bin/env bash
# The test command: installs what is missing, builds both configurations,
# fuzzes each fuzz target for a few seconds (BV_FUZZ_SECONDS, 0 skips) and
# runs every test under Wine on a virtual display.
#
# Where the kernel runs 32-bit code, every test runs the 32-bit program in a
# 32-bit prefix, and the 64-bit build's unit tests run too, in a 64-bit
# prefix on a display of their own, so that the route of machines without
# 32-bit support stays green (BV_ONLY_RUNNABLE=1 skips them). Elsewhere every
# test runs the 64-bit build, and the 32-bit program's unit tests run beside
# them under qemu-i386 (BV_FORCE_QEMU=1 takes that route here too).
#
# Most of the tests' time is spent waiting on the program under test, so the
# rest runs beside them: the other build and the fuzzing at the lowest
# priority, the other build's unit tests at the usual one. The command fails
# when any of it fails.
set -euo pipefail
source "$(dirname "$0")/env.sh"
fuzz_seconds=${BV_FUZZ_SECONDS:-3}

bv_setup
bv_choose_arch
bv_build "$BV_ARCH"
main_arch=$BV_ARCH
other_arch=i686
[ "$main_arch" = i686 ] && other_arch=x86_64

# Unit tests beside the main ones: a display, a prefix and a server of their
# own, so that nothing they show or register meets the main tests. $@ goes
# to bv_use_arch.
unit_tests_beside() {
  bv_use_arch "$@"
  trap bv_cleanup EXIT
  # The tests at the usual priority: at the lowest, the main tests would
  # starve their Wine processes into time-outs.
  renice -n 0 "$BASHPID" >/dev/null
  BV_FORCE_XVFB=1 bv_display
  bv_prefix
  if [ "${2:-}" = qemu ]; then bv_check_under_qemu "$BV_BUILD/qemu-i386"; fi
  cd "$BV_BUILD/$BV_ARCH" && ctest --output-on-failure -R '^unit$'
}

other_log="$BV_BUILD/other-arch.log"
other_pid=
beside="nothing (BV_ONLY_RUNNABLE=1)"
if [ "${BV_ONLY_RUNNABLE:-0}" != 1 ]; then
  if [ "$other_arch" = x86_64 ]; then
    beside="the 64-bit build's unit tests, for the route of kernels without 32-bit code"
  else
    beside="the 32-bit program's unit tests under qemu-i386"
  fi
  (
    renice -n 19 "$BASHPID" >/dev/null
    bv_build "$other_arch"
    echo "$beside:"
    if [ "$other_arch" = x86_64 ]; then
      unit_tests_beside x86_64
    else
      unit_tests_beside i686 qemu
    fi
  ) >"$other_log" 2>&1 &
  other_pid=$!
fi
fuzz_log="$BV_BUILD/fuzz-beside-tests.log"
(
  renice -n 19 "$BASHPID" >/dev/null
  if [ "$fuzz_seconds" != 0 ]; then bash "$BV_ROOT/tools/fuzz.sh" "$fuzz_seconds"; fi
) >"$fuzz_log" 2>&1 &
fuzz_pid=$!

trap 'kill $other_pid "$fuzz_pid" 2>/dev/null || true; bv_cleanup' EXIT
bv_display
bv_prefix
tests_status=0
(cd "$BV_BUILD/$main_arch" && ctest --output-on-failure "$@") || tests_status=$?

other_status=0
if [ -n "$other_pid" ]; then
  wait "$other_pid" || other_status=$?
  cat "$other_log"
  if [ "$other_status" != 0 ]; then
    echo "the $other_arch build or its unit tests beside the tests failed (log: $other_log)" >&2
  fi
fi

fuzz_status=0
wait "$fuzz_pid" || fuzz_status=$?
cat "$fuzz_log"
if [ "$fuzz_status" != 0 ]; then
  echo "the fuzzing beside the tests failed (log: $fuzz_log)" >&2
fi
echo "ran: the tests on the $main_arch build ($BV_ARCH_WHY); beside them, $beside"
[ "$tests_status" = 0 ] && [ "$other_status" = 0 ] && [ "$fuzz_status" = 0 ]
