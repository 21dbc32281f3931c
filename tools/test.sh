#!/usr/bin/env bash
# The test command: installs what is missing, builds both configurations and
# runs every test under Wine on a virtual display.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bv_setup
bv_choose_arch
# The 32-bit program is always built, whichever build the tests run.
bv_build i686
[ "$BV_ARCH" = i686 ] || bv_build "$BV_ARCH"
trap bv_cleanup EXIT
bv_display
bv_prefix
cd "$BV_BUILD/$BV_ARCH"
ctest --output-on-failure "$@"
