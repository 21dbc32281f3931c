#!/usr/bin/env bash
# Runs the end-to-end tests that need a taskbar band at the bottom of the
# display. Wine's desktop takes the work area from the root window when it
# starts, so the band is published and Wine's server started afresh around
# the run; afterwards the whole screen is the work area again.
set -u
tests=$1
band=40
size=$(xdpyinfo 2>/dev/null | awk '/dimensions:/ {print $2}')
width=${size%x*}
height=${size#*x}
[ -n "$width" ] && [ -n "$height" ] || { echo "no display size"; exit 1; }
server=${BV_WINESERVER:-wineserver}
"$server" -k >/dev/null 2>&1; "$server" -w >/dev/null 2>&1
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0,0,$width,$((height - band))"
"$server" -p >/dev/null 2>&1 </dev/null
"$(dirname "$0")/../../tools/wine-exec.sh" wineboot >/dev/null 2>&1 </dev/null
BV_TASKBAR_BAND=$band "$(dirname "$0")/../../tools/wine-exec.sh" "$tests" --gtest_filter='TaskbarBandTest.*'
rc=$?
"$server" -k >/dev/null 2>&1; "$server" -w >/dev/null 2>&1
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0,0,$width,$height"
"$server" -p >/dev/null 2>&1 </dev/null
"$(dirname "$0")/../../tools/wine-exec.sh" wineboot >/dev/null 2>&1 </dev/null
exit $rc
