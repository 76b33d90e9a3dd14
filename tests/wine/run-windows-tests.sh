#!/usr/bin/env bash
# Tests the Windows build under Wine:
#   tests/wine/run-windows-tests.sh WINDOWS_BUILD HOST_BUILD
# runs the unit tests (one Wine process for the whole binary), the
# end-to-end tests of the host build against the Windows programs, the
# bound of a database step (odbc-bound-test.sh), the installer
# (windows-package-test.sh) and the login dialog in a window
# (login-dialog-test.sh). The Wine prefix lives in WINDOWS_BUILD/wine-prefix;
# one persistent wineserver serves every run (a cold start costs more than a
# run) and is stopped at the end, with the service processes of the prefix.
set -euo pipefail

windows_build=$(realpath "$1")
host_build=$(realpath "$2")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

export WINEPREFIX=$windows_build/wine-prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no .NET or browser engine installs
mkdir -p "$WINEPREFIX"

wineserver -p -f &
server=$!

# The processes Wine started for this prefix (services, device manager, ...):
# they carry its WINEPREFIX in their environment.
prefix_processes() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    [ "$pid" = "$server" ] && continue
    [ "$pid" = "$$" ] && continue
    if tr '\0' '\n' 2>/dev/null <"$environ" | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
      ps -o comm= -p "$pid" 2>/dev/null | grep -q '\.exe$' && echo "$pid"
    fi
  done
}

stop_wine() {
  local pids
  pids=$(prefix_processes || true)
  [ -n "$pids" ] && kill $pids 2>/dev/null || true
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  # A Wine process takes SIGTERM as a request to its server: one that had not
  # acted on it before the server went is killed outright.
  pids=$(prefix_processes || true)
  [ -n "$pids" ] && kill -KILL $pids 2>/dev/null || true
}
trap stop_wine EXIT

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== creating the Wine prefix $WINEPREFIX"
  wine wineboot --init
fi

echo "== unit tests of the Windows build under Wine"
wine "$windows_build/tests/unit/kestrel_unit_tests.exe" --gtest_brief=1

echo "== end-to-end tests against the Windows programs under Wine"
KESTREL_E2E_WINDOWS_BIN=$windows_build/bin \
KESTREL_E2E_WINE_RUN=$source_dir/tests/wine/wine-run.sh \
  "$host_build/tests/e2e/kestrel_e2e_tests" --gtest_brief=1

echo "== the wall-clock bound of a database step under Wine: a trickled log-in, a stalled answer"
"$source_dir/tests/wine/odbc-bound-test.sh" "$windows_build"

echo "== the installer under Wine: install, a sandbox and an ODBC request, upgrade, uninstall"
"$source_dir/tests/wine/windows-package-test.sh" "$windows_build"

echo "== the login dialog under Wine, in a window on Xvfb (grabbed into login-dialog.png)"
status=0
"$source_dir/tests/wine/login-dialog-test.sh" "$windows_build" "$windows_build/login-dialog.png" ||
  status=$?
[ "$status" = 0 ] || [ "$status" = 77 ] || exit "$status"
