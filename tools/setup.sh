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

# Where the kernel runs no 32-bit code, the 32-bit program's unit tests run
# under qemu's i386 user emulation. Debian 12's own qemu-user (7.2) cannot
# carry Wine (a minute per process, crashing services); the one in the
# release's backports can. Its source is derived from the machine's own
# deb822 sources: the stanza that carries the release, with the backports
# suite. BV_FORCE_QEMU=1 takes this route on a kernel that runs 32-bit code
# too, to work on it there.
qemu_min_version=1:10
runs_32bit_code() { /usr/lib/wine/wine --version >/dev/null 2>&1; }
backports_stanza() {
  local codename=$1
  awk -v rel="$codename" -v suite="$codename-backports" '
    BEGIN { RS = ""; FS = "\n" }
    {
      uris = ""; keys = ""; ours = 0
      for (i = 1; i <= NF; i++) {
        if ($i ~ /^URIs:/) uris = $i
        if ($i ~ /^Signed-By:/) keys = $i
        if ($i ~ /^Suites:/ && (" " substr($i, 8) " ") ~ (" " rel " ")) ours = 1
      }
      if (ours && uris != "") {
        printf "Types: deb\n%s\nSuites: %s\nComponents: main\n", uris, suite
        if (keys != "") print keys
        exit
      }
    }' /etc/apt/sources.list.d/debian.sources
}
ensure_qemu_user() {
  local have codename list=/etc/apt/sources.list.d/debian-backports.sources
  have=$(dpkg-query -W -f='${Version}' qemu-user 2>/dev/null || true)
  if [ -n "$have" ] && dpkg --compare-versions "$have" ge "$qemu_min_version" &&
    command -v qemu-i386 >/dev/null; then
    return 0
  fi
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] && [ -f /etc/apt/sources.list.d/debian.sources ] ||
    { echo "no deb822 sources to derive $codename-backports from" >&2; return 1; }
  if ! grep -rqs "$codename-backports" /etc/apt/sources.list.d/ /etc/apt/sources.list; then
    backports_stanza "$codename" >"$list"
    [ -s "$list" ] || { rm -f "$list"; echo "no stanza for $codename in debian.sources" >&2; return 1; }
  fi
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "qemu-user/$codename-backports" >/dev/null
}
if [ "${BV_FORCE_QEMU:-0}" = 1 ] || ! runs_32bit_code; then
  ensure_qemu_user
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
