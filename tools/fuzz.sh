#!/usr/bin/env bash
# Fuzzes the decisions that take outside input: builds the targets under
# fuzz/ natively with clang (libFuzzer, AddressSanitizer, UndefinedBehavior-
# Sanitizer) and runs each for the given number of seconds (default 60), or
# only the targets named after the seconds (line_form, branding, ...).
# Inputs that reach new code are kept in build/fuzz/corpus for the next run;
# an input that fails is kept in build/fuzz/artifacts and named below.
set -euo pipefail
source "$(dirname "$0")/env.sh"

seconds=${1:-60}
[[ $seconds =~ ^[0-9]+$ ]] || { echo "usage: tools/fuzz.sh [seconds per target] [target ...]" >&2; exit 2; }
shift || true
only=" $* "

bv_setup
dir="$BV_BUILD/fuzz"
mkdir -p "$dir"
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S "$BV_ROOT/fuzz" -B "$dir" -DCMAKE_CXX_COMPILER=clang++ \
    -DBV_DEPS_DIR="$BV_BUILD/_deps" >"$dir/configure.log" 2>&1 ||
    { tail -n 30 "$dir/configure.log"; exit 1; }
fi
cmake --build "$dir" -j "$BV_JOBS" -- --no-print-directory >"$dir/build.log" 2>&1 ||
  { tail -n 60 "$dir/build.log"; echo "build of the fuzz targets failed (log: $dir/build.log)" >&2; exit 1; }

mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/logs"
# A failed property aborts; leaks count as faults too.
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=0
total=0
for target in "$dir"/targets/*_fuzz; do
  name=$(basename "$target" _fuzz)
  [ "$only" = "  " ] || [[ $only == *" $name "* ]] || continue
  work="$dir/corpus/$name"
  mkdir -p "$work"
  args=(-max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048
    -artifact_prefix="$dir/artifacts/$name-")
  [ -f "$BV_ROOT/fuzz/dict/$name.dict" ] && args+=(-dict="$BV_ROOT/fuzz/dict/$name.dict")
  log="$dir/logs/$name.log"
  if "$target" "${args[@]}" "$work" "$BV_ROOT/fuzz/corpus/$name" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    edges=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
    printf 'fuzz %-16s %10s executions in %s s, %s edges\n' "$name" "${runs:-?}" "$seconds" "${edges:-?}"
    total=$((total + ${runs:-0}))
  else
    failed=1
    echo "fuzz $name: FAILED (log: $log)"
    grep -m 1 -B 2 -A 25 -E 'property failed|ERROR: |runtime error' "$log" || tail -n 30 "$log"
    grep -o "Test unit written to .*" "$log" || true
  fi
done
[ $failed = 0 ] && echo "fuzz: $total executions, no fault"
exit $failed
