#!/usr/bin/env bash
# Runs each fuzz target for N seconds (default 20) on a temporary copy of its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
[ -d build/sanitize ] || { ./scripts/setup.sh; cmake --preset sanitize; }
cmake --build --preset sanitize
for target in build/sanitize/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target" _fuzz)
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$work/"
  echo "fuzz: $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=0 "$work" 2>&1 | tail -n 3
  rm -rf "$work"
  trap - EXIT
done
