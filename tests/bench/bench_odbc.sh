# Shared by the benchmark scripts that run over ODBC (sourced, not run): the
# TDS test peer started on a free port and the driver manager's configuration.
# Expects `fail MESSAGE` to be defined and $work to be a scratch directory
# whose removal the caller arranges; stops the peer at exit.

# odbc_peer_start SCENARIO_JSON_FILE: starts the peer; sets $server
# ("127.0.0.1,PORT") and exports ODBCSYSINI, ODBCINI and FREETDSCONF pointing
# at files in $work/odbc naming FreeTDS's driver (KESTREL_TDS_DRIVER
# overrides where it is looked for).
odbc_peer_start() {
  local scenario=$1 source_dir driver=${KESTREL_TDS_DRIVER:-} candidate
  source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  if [ -z "$driver" ]; then
    for candidate in /usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so \
                     /usr/lib/aarch64-linux-gnu/odbc/libtdsodbc.so \
                     /usr/lib/odbc/libtdsodbc.so /usr/local/lib/libtdsodbc.so; do
      if [ -r "$candidate" ]; then driver=$candidate; break; fi
    done
  fi
  [ -n "$driver" ] && [ -r "$driver" ] || fail "FreeTDS's ODBC driver (libtdsodbc.so) not found"

  python3 "$source_dir/tests/peers/tds_test_server.py" --scenario "$scenario" --port 0 \
    --port-file "$work/port" --max-seconds 1800 >/dev/null &
  peer_pid=$!
  trap 'kill "$peer_pid" 2>/dev/null || true; wait "$peer_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
  for _ in $(seq 200); do
    [ -s "$work/port" ] && break
    kill -0 "$peer_pid" 2>/dev/null || fail "the TDS test peer exited at start"
    sleep 0.05
  done
  [ -s "$work/port" ] || fail "the TDS test peer did not start listening"
  server="127.0.0.1,$(cat "$work/port")"

  # The driver manager and FreeTDS read only the configuration written here.
  mkdir -p "$work/odbc"
  printf '[SQL Server]\nDescription=FreeTDS\nDriver=%s\n' "$driver" >"$work/odbc/odbcinst.ini"
  : >"$work/odbc/odbc.ini"
  : >"$work/odbc/freetds.conf"
  export ODBCSYSINI=$work/odbc ODBCINI=$work/odbc/odbc.ini FREETDSCONF=$work/odbc/freetds.conf
}

# odbc_install_kestrelbatch KESTRELBATCH USER PASSWORD: a scratch copy in
# $work/bin (it writes its log beside itself) and its registry file naming
# the peer; exports KESTRELBATCH_REGISTRY.
odbc_install_kestrelbatch() {
  mkdir -p "$work/bin" "$work/requests"
  cp "$1" "$work/bin/Kestrelbatch"
  export KESTRELBATCH_REGISTRY=$work/bin/Kestrelbatch.reg
  printf 'Windows Registry Editor Version 5.00\r\n\r\n%s\r\n"User"="%s"\r\n"Password"="%s"\r\n"Server"="%s"\r\n' \
    '[HKEY_LOCAL_MACHINE\Software\Larkmoor Software, Inc.\Pellanor\1.0\Settings\DB]' \
    "$2" "$3" "$server" >"$KESTRELBATCH_REGISTRY"
  chmod 600 "$KESTRELBATCH_REGISTRY"
}
