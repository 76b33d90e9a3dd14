#!/usr/bin/env bash
# The wall-clock bound of a database step in the Windows build under Wine:
#   tests/wine/odbc-bound-test.sh WINDOWS_BUILD
# (run by run-windows-tests.sh, with its WINEPREFIX and wineserver). Against
# the project's TDS test server (through the host's FreeTDS, as Wine's odbc32
# hands it the calls), a log-in trickled one byte a second and a ticket list
# that stalls after two rows each end with the timeout answered and the
# response written, within the step's time (20 s, 35 s); a run still going
# after a generous 90 s is killed and fails the test. Prints each run's time.
set -euo pipefail
: "${WINEPREFIX:?}"
build=$(realpath "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/wine-common.sh"
source "$(dirname "$0")/tds-peer.sh"

mkdir -p "$work/bin" "$work/requests"
cp "$build/bin/Kestrelbatch.exe" "$work/bin/"

# Starts the TDS test server playing the scenario on standard input, and
# points the settings beside the program at it.
start_server() {
  start_tds_server
  printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Larkmoor Software, Inc.\\Pellanor\\1.0\\Settings\\DB]\r\n"User"="kestrel"\r\n"Password"="tds-pw"\r\n"Server"="127.0.0.1,%s"\r\n' \
    "$(cat "$work/port")" >"$work/bin/Kestrelbatch.reg"
}

# Runs a ticket list request NAME and checks that its response ends with the
# timeout answered by SOURCE.
bounded_run() {
  local name=$1 source=$2 started elapsed status=0 response
  printf 'REQUEST_METHOD|1|1|REQUEST_QUERY\r\nREQUEST_TYPE|1|1|REQUEST_PROBLEM\r\nREQUEST_OBJECT_CID|1|1|0001\r\nREQUEST_OBJECT_ID|1|1|1234\r\nREQUEST_SYSTEM|1|1|SAP\r\n' \
    >"$work/requests/$name.in"
  started=$(date +%s%N)
  ODBCSYSINI=$work/odbc ODBCINI=$work/odbc/odbc.ini FREETDSCONF=$work/odbc/freetds.conf \
    LC_ALL=C.UTF-8 timeout -s KILL 90 "$source_dir/tests/wine/wine-run.sh" \
    "$work/bin/Kestrelbatch.exe" "$name" "$work/requests" || status=$?
  elapsed=$((($(date +%s%N) - started) / 100000000))  # tenths of a second
  [ "$status" = 0 ] || fail "$name: the run did not end within 90 s (status $status)"
  response=$(cat "$work/requests/$name.out" 2>/dev/null) || fail "$name: no response"
  grep -q $'REQUEST_RETURN_CODE|1|1|-2147217871\r' <<<"$response" &&
    grep -q "REQUEST_ERROR_SOURCE|1|1|$source" <<<"$response" ||
    fail "$name: response $(printf %q "$response")"
  echo "ok: $name answered the timeout in $((elapsed / 10)).$((elapsed % 10)) s"
}

echo "== a log-in trickled one byte a second (bound: 15 s + 5 s)"
start_server <<<'{"users": {"kestrel": "tds-pw"}, "login": "trickle", "trickle_seconds": 1}'
bounded_run trickled-login KestrelbatchConnectToDatabase

echo "== a ticket list that stalls after two rows (bound: 30 s + 5 s)"
start_server <<'JSON'
{"users": {"kestrel": "tds-pw"},
 "procedures": {
   "_ZEMAutoConnect": {"outputs": [5, 0]},
   "_ZEMProblemList": {"result_sets": [{"columns": [{"name": "ProblemID", "type": "varchar", "size": 20}],
                                        "generate": {"count": 10, "row": ["P-{n}"]},
                                        "stall_after_rows": 2}]}}}
JSON
bounded_run stalled-list KestrelbatchRequestProblemQuery
