#!/usr/bin/env bash
# Builds in Release and runs the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset release
cmake --build --preset release
for b in build/release/bench/*_bench; do
  [ -x "$b" ] && "$b" "$@"
done
