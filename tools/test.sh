#!/usr/bin/env bash
# The test command: installs what is missing, builds both configurations and
# runs every test under Wine on a virtual display.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bv_prepare
trap bv_cleanup EXIT
bv_display
bv_prefix
cd "$BV_BUILD/$BV_ARCH"
ctest --output-on-failure "$@"
