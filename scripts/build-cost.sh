#!/usr/bin/env bash
# Measures what a clean build costs: builds a preset (default: "default") from scratch in a temporary folder with
# the compiler cache off, then prints the total CPU time (user + sys), CPU seconds per thousand source lines, the
# largest peak memory of one compile and of one link beside the preset's allowances for them (the memory the
# build's pools give each compile and link, CORVELIN_COMPILE_MEMORY_MB and CORVELIN_LINK_MEMORY_MB in
# CMakePresets.json) and the pools the configure made of them on this machine, and the ten most expensive
# translation units. CPU time, not wall time, so a busy machine changes the figures little.
#
#   scripts/build-cost.sh [-j N] [--keep] [--target T]... [preset]
#
# With --target (repeatable; a target or an object file such as
# CMakeFiles/corvelin_core_editing.dir/src/core/editing/trim.cpp.o) only those are built: on a shared machine, measure
# the translation units a change touches, before and after, instead of the whole tree.
#
# Each compile and link runs through this script as the launcher, which records its CPU time and peak memory.
set -euo pipefail

if [ "${1:-}" = "--record" ]; then
  # Launcher mode: --record <log> <compiler and arguments...>; appends "user sys peak-KiB output" to the log.
  log=$2
  shift 2
  object=unknown
  previous=
  for arg in "$@"; do
    [ "$previous" = -o ] && object=$arg
    previous=$arg
  done
  status=0
  /usr/bin/time -o "$log.$$" -f '%U %S %M' "$@" || status=$?
  read -r user sys peak <"$log.$$"
  rm -f "$log.$$"
  echo "$user $sys $peak $object" >>"$log"
  exit $status
fi

jobs=$(nproc)
keep=false
preset=default
targets=()
while [ $# -gt 0 ]; do
  case $1 in
    -j) jobs=$2; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    --keep) keep=true; shift ;;
    --target) targets+=(--target "$2"); shift 2 ;;
    -*) echo "usage: $0 [-j N] [--keep] [--target T]... [preset]" >&2; exit 2 ;;
    *) preset=$1; shift ;;
  esac
done

cd "$(dirname "$0")/.."
root=$PWD
self=$root/scripts/build-cost.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/corvelin-build-cost.XXXXXX")
$keep || trap 'rm -rf "$work"' EXIT
log=$work/compiles.log
: >"$log"

unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
export CCACHE_DISABLE=1

echo "build-cost: preset $preset, -j$jobs, in $work"
cmake --preset "$preset" -B "$work/build" -DCORVELIN_CCACHE=OFF \
  "-DCMAKE_CXX_COMPILER_LAUNCHER=$self;--record;$log" "-DCMAKE_CXX_LINKER_LAUNCHER=$self;--record;$log" \
  >"$work/configure.log" \
  || { cat "$work/configure.log"; exit 1; }
TIMEFORMAT='%R %U %S'
{ time cmake --build "$work/build" -j "$jobs" "${targets[@]}" >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log"; exit 1; }; } \
  2>"$work/time"
read -r wall user sys <"$work/time"

lines=$(find src -name '*.cpp' -o -name '*.h' | xargs cat | wc -l)
allowance() { sed -n "s/^$1:STRING=//p" "$work/build/CMakeCache.txt"; }
awk -v wall="$wall" -v user="$user" -v sys="$sys" -v lines="$lines" -v preset="$preset" \
    -v compile_allowance="$(allowance CORVELIN_COMPILE_MEMORY_MB)" \
    -v link_allowance="$(allowance CORVELIN_LINK_MEMORY_MB)" '
  $4 ~ /\.o$/ { compile += $1 + $2; n++; if ($3 > compile_peak) { compile_peak = $3; compile_top = $4 } next }
  { link += $1 + $2; links++; if ($3 > link_peak) { link_peak = $3; link_top = $4 } }
  END {
    cpu = user + sys
    printf "preset %s: %.0f CPU s (user %.0f, sys %.0f), %.0f s wall\n", preset, cpu, user, sys, wall
    printf "%d translation units, %.0f CPU s compiling; %d links, %.0f CPU s; %.0f CPU s the rest\n", n, compile, links,
           link, cpu - compile - link
    printf "%d source lines under src/: %.2f CPU s per thousand lines\n", lines, cpu / (lines / 1000)
    printf "peak memory: one compile %.2f GB (%s), one link %.2f GB (%s)\n", compile_peak / 1048576, compile_top,
           link_peak / 1048576, link_top
    printf "allowances of preset %s: a compile %.2f GB (%.0f%% of it taken at most), a link %.2f GB (%.0f%%)\n",
           preset, compile_allowance / 1024, 100 * compile_peak / 1024 / compile_allowance, link_allowance / 1024,
           100 * link_peak / 1024 / link_allowance
    # A tenth of the allowance kept free, so that a somewhat larger compile than the largest measured still fits.
    if (compile_peak / 1024 > 0.9 * compile_allowance || link_peak / 1024 > 0.9 * link_allowance)
      printf "build-cost: a compile or link took over nine tenths of its allowance: raise preset %s'"'"'s in %s\n",
             preset, "CMakePresets.json"
  }' "$log"
sed -n 's/^-- Corvelin: /pools on this machine: /p' "$work/configure.log"
echo "most expensive translation units (CPU s, peak GB):"
awk '$4 ~ /\.o$/ { object = $4; sub(/^CMakeFiles\/corvelin_/, "", object); sub(/\.dir\/(src\/)?/, ": ", object)
                    printf "%8.1f %5.2f  %s\n", $1 + $2, $3 / 1048576, object }' "$log" | sort -rn | head -n 10
