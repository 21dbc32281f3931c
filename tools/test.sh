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
# Most of the tests' time is spent waiting on the program under test, so
# they run in lanes side by side, each lane with a display, a prefix and a
# Wine server of its own: the main lane; a second one with the second half of
# the end-to-end tests and the fault injection on files; a third with the
# unit tests; a fourth with the other build's unit tests, once built. The
# rest of the other build and the fuzzing run beside them at the lowest
# priority. The command fails when any of it fails. Arguments go to CTest
# and choose tests; chosen tests run in the main lane alone.
set -euo pipefail
source "$(dirname "$0")/env.sh"
fuzz_seconds=${BV_FUZZ_SECONDS:-3}

bv_setup
bv_choose_arch
bv_build "$BV_ARCH"
bv_stamp "the $BV_ARCH build ended"
main_arch=$BV_ARCH
other_arch=i686
[ "$main_arch" = i686 ] && other_arch=x86_64

# A lane of tests beside the main one: a display, a prefix (the folder $1)
# and a server of its own, so that nothing its tests show or register meets
# the other lanes. $2 and $3 go to bv_use_arch; the rest to CTest.
tests_beside() {
  local prefix=$1 arch=$2 how=$3
  shift 3
  bv_use_arch "$arch" "$how"
  export WINEPREFIX=$prefix
  trap bv_cleanup EXIT
  # The tests at the usual priority: at the lowest, they would starve their
  # Wine processes into time-outs.
  renice -n 0 "$BASHPID" >/dev/null
  BV_FORCE_XVFB=1 bv_display
  bv_prefix
  if [ "$how" = qemu ]; then bv_check_under_qemu "$BV_BUILD/qemu-i386"; fi
  cd "$BV_BUILD/$BV_ARCH" && ctest --output-on-failure "$@"
}

# Which entries go to which lane, when no tests are chosen: the two lanes
# beside the main one each take about as long as it.
second_lane='^(e2e_2|kill_mid_write|bad_files)$'
main_args=("$@")
lanes=no
if [ $# = 0 ]; then
  lanes=yes
  main_args=(-E "^unit\$|$second_lane")
fi
beside="nothing (BV_ONLY_RUNNABLE=1)"
[ "$lanes" = yes ] && beside="the unit tests, and the second half of the end-to-end tests with the fault injection, each in a lane of its own"
other=
if [ "${BV_ONLY_RUNNABLE:-0}" != 1 ]; then
  if [ "$other_arch" = x86_64 ]; then
    other="the 64-bit build's unit tests, for the route of kernels without 32-bit code"
  else
    other="the 32-bit program's unit tests under qemu-i386"
  fi
  if [ "$lanes" = yes ]; then beside="$beside; and $other, once built"; else beside="$other"; fi
fi

# A lane of the main build's tests in the background, its output in a log
# that is shown once it ended: $1 names it, $2 is the log, $3 the prefix and
# $4 the tests.
lane_beside() {
  local what=$1 log=$2 prefix=$3 tests=$4
  (
    echo "$what:"
    tests_beside "$prefix" "$main_arch" "" -R "$tests"
    bv_stamp "$what ended"
  ) >"$log" 2>&1 &
}

# Waits for the lane of pid $1, shows its log $2 and says when it failed.
lane_result() {
  local status=0
  wait "$1" || status=$?
  cat "$2"
  [ "$status" = 0 ] || echo "$3 failed (log: $2)" >&2
  return "$status"
}

unit_log="$BV_BUILD/unit-lane.log"
unit_pid=
second_log="$BV_BUILD/second-lane.log"
second_pid=
if [ "$lanes" = yes ]; then
  lane_beside "the $main_arch build's unit tests, in a lane of their own" "$unit_log" \
    "$BV_BUILD/$main_arch/wineprefix-unit" '^unit$'
  unit_pid=$!
  lane_beside "the second lane" "$second_log" "$BV_BUILD/$main_arch/wineprefix-second" "$second_lane"
  second_pid=$!
fi
# The other build's unit tests run as soon as they are built, beside the
# lanes above: on a kernel without 32-bit code they take longest, under
# qemu. Their build runs at the tests' priority, since on a busy machine it
# would otherwise wait for the tests' end; the rest of that build follows
# at the lowest.
other_log="$BV_BUILD/other-arch.log"
other_pid=
if [ -n "$other" ]; then
  (
    bv_build "$other_arch" bv_unit_tests || exit 1
    bv_stamp "the $other_arch build's unit tests built"
    echo "$other:"
    (
      renice -n 19 "$BASHPID" >/dev/null
      bv_build "$other_arch"
    ) &
    rest_pid=$!
    status=0
    if [ "$other_arch" = x86_64 ]; then
      (tests_beside "$BV_BUILD/x86_64/wineprefix" x86_64 "" -R '^unit$') || status=1
    else
      (tests_beside "$BV_BUILD/i686/wineprefix" i686 qemu -R '^unit$') || status=1
    fi
    bv_stamp "$other ended"
    wait "$rest_pid" || status=1
    bv_stamp "the $other_arch build ended"
    exit "$status"
  ) >"$other_log" 2>&1 &
  other_pid=$!
fi
fuzz_log="$BV_BUILD/fuzz-beside-tests.log"
(
  renice -n 19 "$BASHPID" >/dev/null
  if [ "$fuzz_seconds" != 0 ]; then bash "$BV_ROOT/tools/fuzz.sh" "$fuzz_seconds"; fi
) >"$fuzz_log" 2>&1 &
fuzz_pid=$!

trap 'kill $other_pid $unit_pid $second_pid "$fuzz_pid" 2>/dev/null || true; bv_cleanup' EXIT
bv_display
bv_prefix
tests_status=0
(cd "$BV_BUILD/$main_arch" && ctest --output-on-failure "${main_args[@]}") || tests_status=$?
bv_stamp "the main lane ended"

second_status=0
[ -z "$second_pid" ] || lane_result "$second_pid" "$second_log" "the second lane" || second_status=$?
unit_status=0
[ -z "$unit_pid" ] || lane_result "$unit_pid" "$unit_log" "the unit tests' lane" || unit_status=$?
other_status=0
[ -z "$other_pid" ] || lane_result "$other_pid" "$other_log" \
  "the $other_arch build's unit tests, or that build," || other_status=$?

fuzz_status=0
lane_result "$fuzz_pid" "$fuzz_log" "the fuzzing beside the tests" || fuzz_status=$?
echo "ran: the tests on the $main_arch build ($BV_ARCH_WHY); beside them, $beside"
bv_stamp "all ended"
[ "$tests_status" = 0 ] && [ "$second_status" = 0 ] && [ "$unit_status" = 0 ] && [ "$other_status" = 0 ] && [ "$fuzz_status" = 0 ]
