#!/usr/bin/env bash
# scripts/register-odbc-driver.sh against a scratch odbcinst.ini (ODBCSYSINI):
# a first registration, a second run that keeps it, and a registration whose
# Driver= library does not exist, which is mended rather than called
# "already registered".
set -euo pipefail
script=$(cd "$(dirname "$0")/../.." && pwd)/scripts/register-odbc-driver.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export ODBCSYSINI=$scratch/etc
mkdir "$ODBCSYSINI"
library=$scratch/libfakedriver.so  # any existing file stands for the driver
: >"$library"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
driver_of() { sed -n 's/^Driver=//p' "$ODBCSYSINI/odbcinst.ini"; }

# case NAME INI_BEFORE EXPECTED_OUTPUT_PATTERN EXPECTED_DRIVER
run_case() {
  local name=$1 before=$2 pattern=$3 driver=$4 output status=0
  printf '%b' "$before" >"$ODBCSYSINI/odbcinst.ini"
  output=$(DRIVER_LIBRARY=$library "$script" 2>&1) || status=$?
  [ "$status" -eq 0 ] || fail "$name: exit $status: $output"
  grep -Eq "$pattern" <<<"$output" || fail "$name: output lacks /$pattern/: $output"
  [ "$(driver_of)" = "$driver" ] || fail "$name: Driver=$(driver_of), not $driver"
  if [ "$name" != "kept" ] && grep -q 'already registered' <<<"$output"; then
    fail "$name: says already registered: $output"
  fi
}
run_case "new" "" "Registered ODBC driver" "$library"
run_case "kept" "[SQL Server]\nDriver=$library\n" "already registered" "$library"
run_case "missing library" "[SQL Server]\nDescription=old\nDriver=$scratch/gone/libtdsodbc.so\n" \
  "does not exist.*registering it again" "$library"
run_case "no Driver= line" "[SQL Server]\nDescription=old\n" "registering it again" "$library"

if ((failures)); then exit 1; fi
echo "register-odbc-driver: all cases passed"
