#!/usr/bin/env bash
# Builds corvelin-app optimised (the release preset, its own build folder: the speed the benchmarks measure) when
# needed, setting up a fresh machine first, and runs it with the arguments given:
#   ./scripts/run.sh --open <package>
#   QT_QPA_PLATFORM=offscreen ./scripts/run.sh --quit-after 2     (headless)
set -euo pipefail
cd "$(dirname "$0")/.."
[ -d build/release ] || { ./scripts/setup.sh; cmake --preset release >&2; }
cmake --build --preset release --target corvelin-app nimbrello-prompter corvelin_onnxruntime_library >&2
# The build tree keeps ONNX Runtime in build/release/lib/corvelin, beside the program rather than beside a bin/
# folder as an installed copy has it, so the program is told where it is (transcripts need it).
export CORVELIN_ONNXRUNTIME_LIBRARY="${CORVELIN_ONNXRUNTIME_LIBRARY:-$PWD/build/release/lib/corvelin/libonnxruntime.so}"
exec build/release/corvelin-app "$@"
