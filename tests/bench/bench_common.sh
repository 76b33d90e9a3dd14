# Shared by the whole-process benchmark scripts (sourced, not run).
# Wall times come from bash's EPOCHREALTIME (microseconds); peak memory from
# GNU time's %M (KiB).
export LC_ALL=C

# bench_prepare_install BUILD_BIN_DIR: a scratch folder $install holding copies
# of Kestrelbatch and kestrel-sandbox (the run derives its log path from its
# own place), a seeded desk with fresh random passwords, and the registry file
# pointing at it. Removed when the script ends.
bench_prepare_install() {
  local bin=$1
  for program in Kestrelbatch kestrel-sandbox; do
    [ -x "$bin/$program" ] || { echo "$0: $bin/$program is missing; build it first" >&2; exit 1; }
  done
  command -v sqlite3 >/dev/null || { echo "$0: the sqlite3 shell is missing (apt-get install sqlite3)" >&2; exit 1; }
  [ -x /usr/bin/time ] || { echo "$0: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }
  install=$(mktemp -d)
  trap 'rm -rf "$install"' EXIT
  mkdir "$install/bin" "$install/requests"
  cp "$bin/Kestrelbatch" "$bin/kestrel-sandbox" "$install/bin/"
  local password
  password=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
  KESTREL_SANDBOX_LOGIN_PASSWORD=$password KESTREL_SANDBOX_USER_PASSWORD=$password \
    "$install/bin/kestrel-sandbox" create "$install/bin/desk.sqlite" >/dev/null
  printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
    '[HKEY_LOCAL_MACHINE\Software\Larkmoor Software, Inc.\Pellanor\1.0\Settings\DB]' \
    '"User"="kestrel"' "\"Password\"=\"$password\"" '"Server"="sandbox:desk.sqlite"' \
    >"$install/bin/Kestrelbatch.reg"
  export KESTRELBATCH_REGISTRY=$install/bin/Kestrelbatch.reg
  desk=$install/bin/desk.sqlite
}

# bench_request NAME LINE...: writes $install/requests/NAME.in, CR LF ended.
bench_request() {
  local name=$1 line
  shift
  : >"$install/requests/$name.in"
  for line in "$@"; do printf '%s\r\n' "$line" >>"$install/requests/$name.in"; done
}

# wall_us COMMAND...: the command's wall time in microseconds (output discarded).
wall_us() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1
  local end=$EPOCHREALTIME
  echo $((10#${end/./} - 10#${start/./}))
}

# time_interleaved RUNS [ARRAY...]: times the commands held in the named
# arrays (default: reference and kestrel) one after the other, RUNS rounds,
# after one untimed round that warms the caches; fills ARRAY_us with each
# command's wall times. A command may be a shell function.
time_interleaved() {
  local runs=$1 i name
  shift
  (($#)) || set -- reference kestrel
  for name in "$@"; do
    local -n command=$name
    wall_us "${command[@]}" >/dev/null
    unset -n command
    declare -ga "${name}_us=()"
  done
  for ((i = 0; i < runs; i++)); do
    for name in "$@"; do
      local -n command=$name times=${name}_us
      times+=("$(wall_us "${command[@]}")")
      unset -n command times
    done
  done
}

# peak_kib COMMAND...: the command's peak resident memory in KiB.
peak_kib() {
  local report
  report=$(mktemp)
  /usr/bin/time -f %M -o "$report" "$@" >/dev/null 2>&1
  cat "$report"
  rm -f "$report"
}

# highest_peak_kib RUNS COMMAND...: the highest peak resident memory (KiB) of
# RUNS runs of the command.
highest_peak_kib() {
  local runs=$1 i
  shift
  for ((i = 0; i < runs; i++)); do peak_kib "$@"; done | sort -n | tail -n 1
}

# median NUMBER...
median() {
  printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

# max NUMBER...
max() {
  printf '%s\n' "$@" | sort -n | tail -n 1
}

# ms MICROSECONDS: as milliseconds with two decimals.
ms() {
  awk -v us="$1" 'BEGIN { printf "%.2f", us / 1000 }'
}

# verdict MEASURED LIMIT: "ok" when MEASURED <= LIMIT (floating point), else "MISSED".
verdict() {
  awk -v m="$1" -v l="$2" 'BEGIN { print (m <= l) ? "ok" : "MISSED" }'
}
