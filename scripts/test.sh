#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds with g++ and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset default
cmake --build --preset default
ctest --preset default --output-on-failure
