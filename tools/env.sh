# Shared by the run and the test commands: sourced, not run.
# Sets BV_ROOT, BV_BUILD, builds both configurations and chooses the one that
# this machine can run, with the matching Wine loader and a prefix of its own.

BV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BV_BUILD=${BV_BUILD:-$BV_ROOT/build}
BV_JOBS=${BV_JOBS:-$(nproc)}
# When the command began: the logs' stamps say where a run's time went.
BV_STARTED=${BV_STARTED:-$(date +%s)}
export BV_STARTED

bv_stamp() { echo "[$(($(date +%s) - BV_STARTED)) s] $*"; }

bv_setup() {
  mkdir -p "$BV_BUILD"
  BV_DEPS_DIR="$BV_BUILD/_deps" bash "$BV_ROOT/tools/setup.sh"
}

# Builds one configuration: $1 is i686 or x86_64; the targets that follow
# (all when none).
bv_build() {
  local arch=$1 dir="$BV_BUILD/$1"
  shift
  local targets=()
  [ $# = 0 ] || targets=(--target "$@")
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$BV_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$BV_ROOT/cmake/mingw-$arch.cmake" \
      -DBV_DEPS_DIR="$BV_BUILD/_deps" \
      -DCMAKE_CROSSCOMPILING_EMULATOR="$BV_ROOT/tools/wine-exec.sh" >/dev/null
  fi
  cmake --build "$dir" -j "$BV_JOBS" "${targets[@]}" -- --no-print-directory >"$dir/build.log" 2>&1 ||
    { tail -n 60 "$dir/build.log"; echo "build of $arch failed (log: $dir/build.log)" >&2; return 1; }
}

# The program is 32-bit, and where the kernel runs 32-bit code it is the
# program that runs, in a 32-bit prefix. Some kernels run no 32-bit code at
# all (their IA-32 emulation is switched off); there the tests run the 64-bit
# build of the same sources under the 64-bit Wine loader, and the 32-bit
# program's unit tests under qemu (bv_use_arch i686 qemu).
# BV_FORCE_QEMU=1 takes that route on a kernel that runs 32-bit code too, to
# work on it there. BV_ARCH_WHY says why, for whoever reports figures of the
# run.
bv_runs_32bit_code() {
  [ "${BV_FORCE_QEMU:-0}" != 1 ] && /usr/lib/wine/wine --version >/dev/null 2>&1
}
bv_choose_arch() {
  if bv_runs_32bit_code; then
    bv_use_arch i686
    BV_ARCH_WHY="this kernel runs 32-bit code"
    echo "running the 32-bit program: $BV_ARCH_WHY" >&2
  else
    bv_use_arch x86_64
    BV_ARCH_WHY="this kernel runs no 32-bit code"
    [ "${BV_FORCE_QEMU:-0}" = 1 ] && BV_ARCH_WHY="BV_FORCE_QEMU=1 acts as if $BV_ARCH_WHY"
    echo "running the 64-bit build: $BV_ARCH_WHY" >&2
  fi
  export BV_ARCH_WHY
}

# Sets the loader, the server and a prefix of the kind that $1 needs; "qemu"
# as $2 runs the 32-bit loader under qemu. With wine64 installed even the
# 32-bit loader makes a 64-bit prefix unless WINEARCH says otherwise, and the
# 32-bit server refuses such a prefix.
bv_use_arch() {
  BV_ARCH=$1
  if [ "$BV_ARCH" = i686 ] && [ "${2:-}" = qemu ]; then
    # The 64-bit server runs natively and serves a 32-bit prefix too.
    BV_WINESERVER=/usr/lib/wine/wineserver64
    bv_qemu_loader "$BV_BUILD/qemu-i386"
    BV_WINE_LOADER=$BV_BUILD/qemu-i386/bin/wine
    export WINEARCH=win32
  elif [ "$BV_ARCH" = i686 ]; then
    BV_WINE_LOADER=/usr/lib/wine/wine
    BV_WINESERVER=/usr/lib/wine/wineserver32
    export WINEARCH=win32
  else
    BV_WINE_LOADER=/usr/lib/wine/wine64
    BV_WINESERVER=/usr/lib/wine/wineserver64
    export WINEARCH=win64
  fi
  [ -x "$BV_WINESERVER" ] || BV_WINESERVER=/usr/lib/wine/wineserver
  export BV_ARCH BV_WINE_LOADER BV_WINESERVER
  export WINEPREFIX="$BV_BUILD/$BV_ARCH/wineprefix"
  export WINELOADER=$BV_WINE_LOADER WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
}

# Wine's 32-bit loader under qemu's i386 user emulation, in the folder $1.
# The loader finds its libraries and data relative to its own path, and
# starts every relaunch and child process through the "wine-preloader"
# beside it: a copy of it with qemu as its preloader keeps every 32-bit
# process of the run under qemu. The rest of the folder points back at the
# installed Wine as Debian lays it out (lib/wine, lib/i386-linux-gnu/wine,
# share/wine). Made again each time, so that it follows Wine's upgrades.
# bin/wine starts the first process.
bv_qemu_loader() {
  local root=$1
  rm -rf "$root"
  mkdir -p "$root/bin" "$root/lib/wine" "$root/lib/i386-linux-gnu" "$root/share"
  cp /usr/lib/wine/wine "$root/lib/wine/wine"
  ln -s "$BV_WINESERVER" "$root/lib/wine/wineserver"
  ln -s /usr/lib/i386-linux-gnu/wine "$root/lib/i386-linux-gnu/wine"
  ln -s /usr/share/wine "$root/share/wine"
  printf '#!/bin/sh\nexec qemu-i386 "$@"\n' >"$root/lib/wine/wine-preloader"
  printf '#!/bin/sh\nexec qemu-i386 "$(dirname "$0")/../lib/wine/wine" "$@"\n' >"$root/bin/wine"
  chmod +x "$root/lib/wine/wine-preloader" "$root/bin/wine"
}

# Set-up and both builds: the 32-bit program is always built, whichever
# build this machine runs. BV_ONLY_RUNNABLE=1 skips the build that cannot run
# here, for quick rounds while working; CI never sets it.
bv_prepare() {
  bv_setup
  bv_choose_arch
  if [ "$BV_ARCH" = i686 ] || [ "${BV_ONLY_RUNNABLE:-0}" != 1 ]; then bv_build i686; fi
  [ "$BV_ARCH" = i686 ] || bv_build "$BV_ARCH"
}

# A demo installation at $1 from the build folder $2: the program, its
# stand-ins (the engine in bin, the web server in apache) and the web
# console's folders, with alerts on.
bv_demo_layout() {
  local home=$1 out=$2 standin
  rm -rf "$home"
  mkdir -p "$home/bin" "$home/conf" "$home/apache" "$home/php" "$home/htmlgui/help"
  cp "$out/app/BrimvaultTray.exe" "$home/bin/"
  for standin in "$out"/standins/*.exe; do
    [ -e "$standin" ] || continue
    case $(basename "$standin") in
      Apache.exe) cp "$standin" "$home/apache/" ;;
      *) cp "$standin" "$home/bin/" ;;
    esac
  done
  printf 'webconsoleport=6060\r\nbrowserprotocol=http\r\nHTTPSPort=6061\r\nIPCAlerts=1\r\n' \
    >"$home/conf/WebConsoleConfiguration.conf"
  printf '<html><body><h1>Brimvault Help</h1></body></html>\n' >"$home/htmlgui/help/index.html"
}

# Fails when a process runs the 32-bit loader in $1 without qemu, or when no
# process runs it under qemu. On a kernel that runs 32-bit code a process the
# kernel ran itself would still pass its tests and hide a route that skips
# qemu (Wine renames its processes, so the kernel's view of what runs tells).
bv_check_under_qemu() {
  local exe
  for exe in /proc/[0-9]*/exe; do
    if [ "$(readlink "$exe" 2>/dev/null)" = "$1/lib/wine/wine" ]; then
      echo "process ${exe//[^0-9]/} runs the 32-bit loader without qemu" >&2
      return 1
    fi
  done
  pgrep -f "^qemu-i386 $1/lib/wine/wine " >/dev/null ||
    { echo "no process runs the 32-bit loader under qemu" >&2; return 1; }
}

# A virtual display unless the caller gave one.
BV_XVFB_PID=
bv_display() {
  if [ -n "${DISPLAY:-}" ] && [ "${BV_FORCE_XVFB:-0}" != 1 ]; then return 0; fi
  # Xvfb takes the first free display number itself and writes it to fd 3:
  # displays started at the same moment (the unit tests' beside the others')
  # never take the same number. -noreset: root window properties (the work
  # area a test sets) must outlive the moments when no client is connected.
  local said
  said=$(mktemp)
  Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1024x768x24 3>"$said" >/dev/null 2>&1 &
  BV_XVFB_PID=$!
  for _ in $(seq 100); do
    if grep -qx '[0-9][0-9]*' "$said"; then
      export DISPLAY=":$(cat "$said")"
      rm -f "$said"
      return 0
    fi
    kill -0 "$BV_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$said"
  echo "Xvfb did not start" >&2
  return 1
}

# The prefix is made once; wineserver -p keeps one server for the whole run.
# A prefix of the other kind (left by another machine or an older run) is
# made again: its server would refuse it, or run the wrong program.
bv_prefix() {
  if [ -f "$WINEPREFIX/system.reg" ] && ! grep -qx "#arch=$WINEARCH" "$WINEPREFIX/system.reg"; then
    echo "the prefix $WINEPREFIX is not $WINEARCH: making it again" >&2
    "$BV_WINESERVER" -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
  fi
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$BV_WINE_LOADER" wineboot -i >/dev/null 2>&1 || true
    "$BV_WINESERVER" -w
  fi
  "$BV_WINESERVER" -p
  # Start the prefix's own background processes now, detached from any pipe:
  # started by a test, they would hold its output open and CTest would wait.
  "$BV_WINE_LOADER" wineboot >/dev/null 2>&1 </dev/null || true
}

# Runs as an exit trap, where a failing command would end it early: each
# step goes on whatever the one before it did.
bv_cleanup() {
  if [ -n "${WINEPREFIX:-}" ] && [ -n "${BV_WINESERVER:-}" ]; then "$BV_WINESERVER" -k >/dev/null 2>&1 || true; fi
  if [ -n "$BV_XVFB_PID" ]; then kill "$BV_XVFB_PID" 2>/dev/null || true; fi
  return 0
}
