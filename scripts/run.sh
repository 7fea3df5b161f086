#!/usr/bin/env bash
# Builds corvelin-app optimised (the release preset, its own build folder: the speed the benchmarks measure) when
# needed, setting up a fresh machine first, and runs it with the arguments given:
#   ./scripts/run.sh --open <package>
#   QT_QPA_PLATFORM=offscreen ./scripts/run.sh --quit-after 2     (headless)
set -euo pipefail
cd "$(dirname "$0")/.."
[ -d build/release ] || { ./scripts/setup.sh; cmake --preset release >&2; }
cmake --build --preset release --target corvelin-app nimbrello-prompter >&2
exec build/release/corvelin-app "$@"
