#!/usr/bin/env bash
# Builds everything with clang 16 under AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset sanitize
cmake --build --preset sanitize
# The suppressions are given here too: of the environment list the tests are discovered with, CMake's
# GoogleTest module keeps only the first variable.
LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt" ASAN_OPTIONS=detect_leaks=1 \
  ctest --preset sanitize --output-on-failure
