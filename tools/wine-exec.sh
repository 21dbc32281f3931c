#!/usr/bin/env bash
# Runs one Windows program under Wine in the build's prefix. CTest uses it as
# the emulator of cross-compiled programs; tools/test.sh sets the variables.
set -u
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix of the build}"
loader=${BV_WINE_LOADER:-/usr/lib/wine/wine}
export WINELOADER=$loader
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
exec "$loader" "$@"
