#!/usr/bin/env bash
# Builds everything with clang 16 under AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset sanitize
cmake --build --preset sanitize
ctest --preset sanitize --output-on-failure
