#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds with g++ and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset default
cmake --build --preset default
# Eight tests at once, as the preset has it, or twice the cores where there are fewer than four: on two cores eight
# crowd the end-to-end runs (a browser's render among them) past their waits, and the suite, bound by the processor
# there, ends no sooner with eight than with four.
cores=$(nproc)
ctest --preset default --output-on-failure --parallel $((cores < 4 ? 2 * cores : 8))
