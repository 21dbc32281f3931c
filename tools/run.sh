#!/usr/bin/env bash
# The run command: installs what is missing, builds the program and starts it
# under Wine from a demo installation in the build folder.
# On the user's display the tray runs until the user ends it (Ctrl-C here).
# Without a display it runs on a virtual one, in a Wine desktop with a
# taskbar, keeps screenshots of its start-up notice, of an alert and of its
# icon marked for an unseen error in the build folder and ends. Either way
# the engine stand-in sends it a few sample alerts through the pipe.
# BV_LANG=de (or fr) runs it in that display language: Wine takes it from the
# locale variables, and the screenshots then show the menu, the popup, the
# question and the History window in that language.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bv_prepare
out="$BV_BUILD/$BV_ARCH"

home="$BV_BUILD/demo/Brimvault"
bv_demo_layout "$home" "$out"
winhome="Z:$(echo "$home" | tr / '\\')"

# Only the Windows programs get the locale: no locale needs generating.
case "${BV_LANG:-}" in
  "" | en) language=() ;;
  de) language=(LC_ALL=de_DE.UTF-8) ;;
  fr) language=(LC_ALL=fr_FR.UTF-8) ;;
  *) echo "BV_LANG: de, fr or en, not $BV_LANG" >&2; exit 2 ;;
esac

trap bv_cleanup EXIT
if [ -n "${DISPLAY:-}" ]; then
  bv_prefix
  echo "Brimvault Tray runs from $home; end it with Ctrl-C."
  env "${language[@]}" "$BV_ROOT/tools/wine-exec.sh" "$winhome\\bin\\BrimvaultTray.exe" &
  tray=$!
  # They show one after another once the tray's start-up pause is over.
  "$BV_ROOT/tools/wine-exec.sh" "$out/tests/bv_driver.exe" samples "$winhome" || true
  wait "$tray"
else
  bv_display
  bv_prefix
  shots="$BV_BUILD/screenshots"
  mkdir -p "$shots"
  rm -f "$shots"/*.png "$shots/done"
  # A bare X display has no notification area to see; Wine's own desktop
  # brings a taskbar that shows the icon.
  driver="Z:$(echo "$out/tests/bv_driver.exe" | tr / '\\')"
  # The desktop outlives its programs: it is ended once the driver is.
  env "${language[@]}" "$BV_ROOT/tools/wine-exec.sh" explorer "/desktop=BrimvaultDemo,1024x768" "$driver" demo "$winhome" "$shots" &
  desktop=$!
  for _ in $(seq 300); do [ -f "$shots/done" ] && break; sleep 1; done
  kill "$desktop" 2>/dev/null || true
  [ "$(tr -dc 0-9 < "$shots/done" 2>/dev/null)" = 0 ] || { echo "the demo failed" >&2; exit 1; }
  # The taskbar's right end, enlarged: the icon with its mark.
  convert "$shots/icon.png" -gravity SouthEast -crop 120x24+0+0 +repage -scale 400% "$shots/icon-zoom.png"
  echo "Screenshots of the start-up notice: $shots/popup-sliding.png and $shots/popup.png"
  echo "Screenshot of a sample alert: $shots/alert.png"
  echo "Screenshots of the icon marked for an unseen error: $shots/icon.png and $shots/icon-zoom.png"
  echo "Screenshots of the switch's question, the menu and the History window: $shots/question.png," \
    "$shots/menu.png and $shots/history.png"
fi
