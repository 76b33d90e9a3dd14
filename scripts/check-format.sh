#!/usr/bin/env bash
# Checks that the C and C++ sources are formatted by .clang-format; names each
# file that is not. With --fix, formats them in place instead.
#
#   scripts/check-format.sh [--fix] [CLANG_FORMAT]
#
# The layout is what clang-format 14 (Debian bookworm) writes; another version
# may break lines differently.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(--dry-run --Werror)
if [ "${1:-}" = --fix ]; then
  mode=(-i)
  shift
fi
clang_format=${1:-clang-format}
command -v "$clang_format" >/dev/null || { echo "$0: $clang_format is missing (apt-get install clang-format)" >&2; exit 1; }

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' files < <(git ls-files -z -- '*.c' '*.cc' '*.h')
else
  mapfile -d '' files < <(find src tests \( -name '*.c' -o -name '*.cc' -o -name '*.h' \) -print0)
fi
if ! "$clang_format" "${mode[@]}" "${files[@]}"; then
  echo "$0: format with: scripts/check-format.sh --fix ($("$clang_format" --version))" >&2
  exit 1
fi
