#!/usr/bin/env bash
# The test command: installs what is missing, builds both configurations,
# fuzzes each fuzz target for a few seconds (BV_FUZZ_SECONDS, 0 skips) and
# runs every test under Wine on a virtual display.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bv_prepare
fuzz_seconds=${BV_FUZZ_SECONDS:-3}
if [ "$fuzz_seconds" != 0 ]; then bash "$BV_ROOT/tools/fuzz.sh" "$fuzz_seconds"; fi
trap bv_cleanup EXIT
bv_display
bv_prefix
cd "$BV_BUILD/$BV_ARCH"
ctest --output-on-failure "$@"
