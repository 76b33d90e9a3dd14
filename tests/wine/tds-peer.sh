# shellcheck shell=bash
# Shared by the Wine tests that answer SQL Server requests through the
# project's TDS test server and the host's FreeTDS (as Wine's odbc32 hands it
# the calls); sourced after wine-common.sh with $source_dir set, never run on
# its own. Gives the test $work, a scratch folder holding $work/odbc, the
# ODBC configuration that registers FreeTDS's driver as "SQL Server" (run the
# program with ODBCSYSINI=$work/odbc ODBCINI=$work/odbc/odbc.ini
# FREETDSCONF=$work/odbc/freetds.conf), and $server, the test server's
# process: both are gone when the test ends.
work=$(mktemp -d)
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/odbc"
printf '[SQL Server]\nDescription=FreeTDS\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so\n' \
  >"$work/odbc/odbcinst.ini"
: >"$work/odbc/odbc.ini"
: >"$work/odbc/freetds.conf"

# Starts the TDS test server playing the scenario on standard input, ending
# the one started before; its port is then in $work/port.
start_tds_server() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null || true
  cat >"$work/scenario.json"
  rm -f "$work/port"
  python3 "$source_dir/tests/peers/tds_test_server.py" --scenario "$work/scenario.json" \
    --port-file "$work/port" --max-seconds 300 >/dev/null &
  server=$!
  for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
  [ -s "$work/port" ] || fail "the TDS test server did not start"
}
