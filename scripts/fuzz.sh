#!/usr/bin/env bash
# Builds the fuzz program (the "fuzz" preset: clang 16, AddressSanitizer and UndefinedBehaviorSanitizer at -O0,
# libFuzzer's coverage; one program holding every target, and nothing else of the tree) and runs each target for
# N seconds (default 20) on a temporary copy of its seed corpus, as many at once as there are cores
# (CORVELIN_FUZZ_JOBS overrides). Fails when any target finds a fault; its log is printed. To run one target by
# hand: CORVELIN_FUZZ_TARGET=<target> build/fuzz/fuzz/corvelin_fuzz [libFuzzer's flags] [folder or input], with a
# copy of fuzz/corpus/<target> as the folder (libFuzzer adds the inputs it finds to the first folder it is given).
#
#   scripts/fuzz.sh [N]          N seconds for each target
#   scripts/fuzz.sh --total S    S seconds shared among the targets, at least 5 each: a run whose cost stays the
#                                same as targets are added (CI's)
set -euo pipefail
cd "$(dirname "$0")/.."
total=
if [ "${1:-}" = --total ]; then
  total=${2:?"usage: $0 [N] | --total S"}
else
  seconds=${1:-20}
fi
[[ ${total:-$seconds} =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [N] | --total S (whole seconds)" >&2; exit 2; }
jobs=${CORVELIN_FUZZ_JOBS:-$(nproc)}
[ -d build/fuzz ] || { ./scripts/setup.sh; cmake --preset fuzz; }
cmake --build --preset fuzz

run_one() {
  local name=$1 seconds=$2 work log summary
  work=$(mktemp -d)
  log=$(mktemp)
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$work/"
  if CORVELIN_FUZZ_TARGET=$name build/fuzz/fuzz/corvelin_fuzz -max_total_time="$seconds" -timeout=10 \
    -print_final_stats=0 "$work" >"$log" 2>&1; then
    # libFuzzer's closing "Done N runs in S second(s)"; the leak checker's suppression table can print after it.
    summary=$(grep -E '^Done [0-9]+ runs' "$log" | tail -n 1)
    [ -n "$summary" ] || summary=$(grep -E '^#[0-9]+' "$log" | tail -n 1)
    echo "fuzz: $name ran ${seconds}s: ${summary:-no summary in its log}"
    rm -rf "$work" "$log"
  else
    echo "fuzz: $name FAILED"
    tail -n 60 "$log"
    rm -rf "$work" "$log"
    return 1
  fi
}
export -f run_one

# The targets are the program's bodies: one a source, named as it is without "_fuzz".
targets=()
for source in fuzz/*_fuzz.cpp; do
  targets+=("$(basename "$source" _fuzz.cpp)")
done
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no targets in fuzz/" >&2; exit 1; }
if [ -n "$total" ]; then
  seconds=$((total / ${#targets[@]}))
  [ "$seconds" -ge 5 ] || seconds=5
  echo "fuzz: ${#targets[@]} targets, ${seconds}s each"
fi
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1" "$2"' _ {} "$seconds"
