#!/usr/bin/env bash
# The house format (.clang-format at the root, clang-format 16): every C and C++ source the project writes, so
# third_party/ (other people's code) and testdata/ (fixtures kept byte for byte) are left alone.
#   scripts/format.sh          formats them in place
#   scripts/format.sh --check  changes nothing; lists the sources that are not formatted and fails if any is not
set -euo pipefail
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format-16}
command -v "$format" >/dev/null || { echo "format: $format is missing (scripts/setup.sh installs it)" >&2; exit 1; }
mapfile -t sources < <(git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' ':!:third_party/**' ':!:testdata/**')
if [ "${1:-}" = "--check" ]; then
  # Each call's names are gathered before they are printed, so the parallel calls' lines never run into each other.
  names='s/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p'
  mapfile -t unformatted < <(printf '%s\0' "${sources[@]}" |
    NAMES=$names xargs -0 -n 64 -P "$(nproc)" sh -c '"$0" --dry-run "$@" 2>&1 | sed -n "$NAMES" | sort -u' "$format" |
    sort -u)
  if [ ${#unformatted[@]} -gt 0 ]; then
    echo "format: ${#unformatted[@]} of ${#sources[@]} sources are not in the house format (scripts/format.sh formats them):" >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    exit 1
  fi
  echo "format: all ${#sources[@]} sources are in the house format"
else
  # Twice: a first pass can leave a line for a second one (a table whose trailing comment it moved).
  for _ in 1 2; do printf '%s\0' "${sources[@]}" | xargs -0 -n 64 -P "$(nproc)" "$format" -i; done
fi
