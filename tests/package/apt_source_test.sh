#!/usr/bin/env bash
# scripts/apt-source.sh against scratch apt folders: each case writes
# the sources a machine might have and names the address expected for
# bookworm, or "-" where the script must refuse and say why.
set -euo pipefail
script=$(cd "$(dirname "$0")/../.." && pwd)/scripts/apt-source.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# run_case NAME EXPECTED FILE CONTENT [FILE CONTENT]...
run_case() {
  local name=$1 expected=$2 apt=$scratch/$1 output status=0
  shift 2
  mkdir -p "$apt/sources.list.d"
  while [ $# -gt 0 ]; do
    printf '%b' "$2" >"$apt/$1"
    shift 2
  done
  output=$(sh "$script" bookworm "$apt" 2>&1) || status=$?
  if [ "$expected" = - ]; then
    [ "$status" -ne 0 ] || fail "$name: accepted: $output"
    grep -q 'no apt source of this machine serves bookworm' <<<"$output" ||
      fail "$name: the refusal does not say why: $output"
  else
    [ "$status" -eq 0 ] || fail "$name: exit $status: $output"
    [ "$output" = "$expected" ] || fail "$name: gave '$output', not '$expected'"
  fi
}

run_case one-line http://one.example/debian \
  sources.list "# deb http://commented.example/debian bookworm main\ndeb-src http://src.example/debian bookworm main\ndeb http://one.example/debian bookworm main\n"
run_case options-in-brackets http://options.example/debian \
  sources.list.d/a.list "deb [arch=amd64 signed-by=/k.gpg] http://options.example/debian bookworm main contrib\n"
run_case other-suites-skipped http://two.example/debian \
  sources.list "deb http://security.example/debian-security bookworm-security main\n" \
  sources.list.d/b.list "deb http://two.example/debian bookworm main\n"
run_case deb822 http://first.example/debian \
  sources.list.d/debian.sources "Types: deb\n# a comment\nURIs: http://sec.example/debian-security\nSuites: bookworm-security\nComponents: main\n\nTypes: deb-src deb\nURIs: http://first.example/debian http://second.example/debian\nSuites: bookworm bookworm-updates\nComponents: main\n"
run_case deb822-disabled-and-source-only http://on.example/debian \
  sources.list.d/x.sources "Types: deb\nURIs: http://off.example/debian\nSuites: bookworm\nEnabled: no\n\nTypes: deb-src\nURIs: http://src.example/debian\nSuites: bookworm\n\nTypes: deb\nURIs: http://on.example/debian\nSuites: bookworm\n"
run_case none -
run_case no-bookworm - \
  sources.list "deb http://old.example/debian bullseye main\n" \
  sources.list.d/c.sources "Types: deb\nURIs: http://new.example/debian\nSuites: trixie\n"

[ "$failures" -eq 0 ] || exit 1
echo "apt_source: all cases passed"
