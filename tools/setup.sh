#!/usr/bin/env bash
# Installs what the build and the tests need on a fresh Debian machine and
# fetches the TinyXML-2 sources into $BV_DEPS_DIR when that is set.
# Safe to run again: it only installs what is missing.
set -euo pipefail

# wine32 carries the 32-bit loader, wine64 the 64-bit one; both are kept so
# the 32-bit program runs wherever the kernel runs 32-bit code. clang and its
# run-time libraries (libFuzzer and the sanitizers) build the fuzz targets.
need_pkgs=(cmake g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  binutils-mingw-w64-i686 wine wine64 wine32:i386 xvfb x11-apps x11-utils
  imagemagick googletest dpkg-dev python3 clang-format clang libclang-rt-dev)
# The benchmark draws its latency figure with gnuplot; only it asks for it.
if [ "${BV_SETUP_BENCH:-0}" = 1 ]; then need_pkgs+=(gnuplot-nox); fi

missing=()
refresh=no
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  refresh=yes
fi
for p in "${need_pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done

# Source packages come from the same archive as the binary ones: derive a
# deb-src entry from the machine's own deb822 sources.
if [ -f /etc/apt/sources.list.d/debian.sources ] &&
  ! grep -rqs 'deb-src' /etc/apt/sources.list.d/; then
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
    >/etc/apt/sources.list.d/debian-src.sources
  refresh=yes
fi

export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ] || [ $refresh = yes ]; then
  apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# TinyXML-2 is built from Debian's source package with our cross compiler.
fetch_tinyxml2() {
  local dest=$1
  [ -f "$dest/tinyxml2.cpp" ] && return 0
  local work src
  work=$(mktemp -d)
  (cd "$work" && apt-get source -qq tinyxml2 >/dev/null 2>&1) || true
  src=$(find "$work" -maxdepth 1 -type d -name 'tinyxml2-*' | head -n 1)
  [ -n "$src" ] || { echo "could not fetch the tinyxml2 sources" >&2; rm -rf "$work"; return 1; }
  mkdir -p "$dest"
  cp "$src/tinyxml2.cpp" "$src/tinyxml2.h" "$dest/"
  rm -rf "$work"
}
if [ -n "${BV_DEPS_DIR:-}" ]; then
  fetch_tinyxml2 "$BV_DEPS_DIR/tinyxml2"
fi
