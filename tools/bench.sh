#!/usr/bin/env bash
# The benchmark command: installs what is missing, builds as the other
# commands do, lays out a demo installation and sets the tray against the
# floor (bench/floor.cpp) measure by measure, under one Wine server on one
# virtual display. Prints the table and writes build/bench/results.csv and
# build/bench/latency.png. About six minutes.
#   --tiny  tiny workloads, to check the harness (the test command runs it)
set -euo pipefail
source "$(dirname "$0")/env.sh"
out="$BV_BUILD/bench"
args=()
if [ "${1:-}" = --tiny ]; then
  out="$BV_BUILD/bench-tiny"
  args=(--tiny)
fi
mkdir -p "$out"

if [ "${BV_BENCH_IN_TESTS:-0}" = 1 ]; then
  # Run by the test command: built, with its display, prefix and Wine server.
  bv_choose_arch 2>/dev/null
else
  # gnuplot draws the latency figure; the other commands do without it.
  export BV_SETUP_BENCH=1
  bv_prepare
  trap bv_cleanup EXIT
  bv_display
  # A prefix of its own: the run registers a service, and a test run at the
  # same time must not share (or end) its Wine server.
  export WINEPREFIX="$out/wineprefix"
  bv_prefix
fi

home="$out/Brimvault"
bv_demo_layout "$home" "$BV_BUILD/$BV_ARCH"
python3 "$BV_ROOT/tools/bench.py" --root "$BV_ROOT" --arch-build "$BV_BUILD/$BV_ARCH" --home "$home" \
  --out "$out" --why "$BV_ARCH_WHY" "${args[@]}"
