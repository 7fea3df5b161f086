#!/usr/bin/env bash
# Builds corvelin-app when needed (setting up a fresh machine first) and runs it with the arguments given:
#   ./scripts/run.sh --open <package>
#   QT_QPA_PLATFORM=offscreen ./scripts/run.sh --quit-after 2     (headless)
set -euo pipefail
cd "$(dirname "$0")/.."
[ -d build/default ] || { ./scripts/setup.sh; cmake --preset default; }
cmake --build --preset default --target corvelin-app >&2
exec build/default/corvelin-app "$@"
