#!/usr/bin/env bash
# The run command: installs what is missing, builds the program and starts it
# under Wine from a demo installation in the build folder.
# On the user's display the tray runs until the user ends it (Ctrl-C here).
# Without a display it runs on a virtual one, keeps screenshots of its
# start-up notice and of an alert in the build folder and ends. Either way
# the engine stand-in sends it a few sample alerts through the pipe.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bv_prepare
out="$BV_BUILD/$BV_ARCH"

home="$BV_BUILD/demo/Brimvault"
bv_demo_layout "$home" "$out"
winhome="Z:$(echo "$home" | tr / '\\')"

trap bv_cleanup EXIT
if [ -n "${DISPLAY:-}" ]; then
  bv_prefix
  echo "Brimvault Tray runs from $home; end it with Ctrl-C."
  "$BV_ROOT/tools/wine-exec.sh" "$winhome\\bin\\BrimvaultTray.exe" &
  tray=$!
  # They show one after another once the tray's start-up pause is over.
  "$BV_ROOT/tools/wine-exec.sh" "$out/tests/bv_driver.exe" samples "$winhome" || true
  wait "$tray"
else
  bv_display
  bv_prefix
  shots="$BV_BUILD/screenshots"
  mkdir -p "$shots"
  "$BV_ROOT/tools/wine-exec.sh" "$out/tests/bv_driver.exe" demo "$winhome" "$shots"
  echo "Screenshots of the start-up notice: $shots/popup-sliding.png and $shots/popup.png"
  echo "Screenshot of a sample alert: $shots/alert.png"
fi
