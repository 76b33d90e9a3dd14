#!/usr/bin/env bash
# The paired form: this tree's Kestrelbatch held against the build of an
# earlier commit, run alternately (A B, B A, ...) on the same request, server or
# desk, and compared by the median of the pairwise wall-time ratios, which
# holds when the machine's speed drifts during the run. Then the yardsticks:
# a C client doing connect + the same call (against the same request answered
# again, and against a new request each run), and the sqlite3 shell writing
# the same ticket rows and syncing them.
#
#   tests/bench/paired_bench.sh BUILD_BIN_DIR [RUNS] [TICKETS]
#
# BUILD_BIN_DIR holds this tree's Kestrelbatch and kestrel-sandbox (a Release
# build: build-bench/bin). The earlier commit, $KESTREL_BENCH_BASE (default
# fff3935), is exported with `git archive` into build-paired/base-src and built
# the same way in build-paired/base. RUNS (default 21) pairs per case; TICKETS
# (default 1000000) the tickets the large query finds. Cases, each with the
# run journal off and on:
#   lookup       customer-id lookup over ODBC against the TDS test peer
#   unsupported  an unsupported method over ODBC (connect, dispatch, answer)
#   query        a ticket query on the sandbox desk finding TICKETS tickets;
#                the two builds' answers must be byte-identical
# Prints figures and ratios only: it judges nothing, and exits non-zero only
# when a measurement cannot be set up or the answers differ.
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: $0 BUILD_BIN_DIR [RUNS] [TICKETS]" >&2; exit 2; }
base_commit=${KESTREL_BENCH_BASE:-fff3935}
runs=${2:-21}
tickets=${3:-1000000}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
bench_dir=$source_dir/tests/bench

fail() {
  echo "paired_bench: $*" >&2
  exit 1
}
current_bin=$(cd "$1" && pwd) || fail "no directory $1"
((runs >= 3)) || fail "at least 3 pairs are needed, not $runs"
for tool in cmake ninja cc pkg-config sqlite3 python3 git; do
  command -v "$tool" >/dev/null || fail "$tool is missing"
done

# --- builds ----------------------------------------------------------------
builds=$source_dir/build-paired
export_base() {
  local commit
  commit=$(git -C "$source_dir" rev-parse --verify "$base_commit^{commit}") ||
    fail "no commit $base_commit"
  if [ "$(cat "$builds/base-src/.exported-commit" 2>/dev/null)" != "$commit" ]; then
    rm -rf "$builds/base-src" "$builds/base"
    mkdir -p "$builds/base-src"
    git -C "$source_dir" archive "$commit" | tar -x -C "$builds/base-src"
    echo "$commit" >"$builds/base-src/.exported-commit"
  fi
}
build_release() {  # SOURCE BUILD_DIR
  cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTREL_BUILD_TESTS=OFF \
    -DKESTREL_BUILD_BENCH=OFF -DKESTREL_BUILD_LOGIN=OFF >/dev/null
  cmake --build "$2" -j"${BENCH_JOBS:-2}" --target Kestrelbatch kestrel-sandbox >/dev/null
}
echo "== build of $base_commit (Release, $builds/base)"
export_base
build_release "$builds/base-src" "$builds/base"
mkdir -p "$builds/yardsticks"
# shellcheck disable=SC2046  # pkg-config prints several words
cc -O2 -o "$builds/yardsticks/odbc_connect_baseline" "$bench_dir/odbc_connect_baseline.c" \
  $(pkg-config --cflags --libs odbc) || fail "the C client does not build"

source "$bench_dir/bench_common.sh"
export LC_ALL=C.UTF-8
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-paired-XXXXXX")
trap 'rm -rf "$work"' EXIT

# --- timing ----------------------------------------------------------------
# paired NAME RUNS: runs the commands in the arrays a and b alternately, one
# untimed pair first; prints A's and B's median wall times and the median,
# lowest and highest of the pairwise ratios A/B. A command may be a function.
paired() {
  local name=$1 n=$2 i
  local -a ratios=() times_a=() times_b=()
  wall_us "${a[@]}" >/dev/null
  wall_us "${b[@]}" >/dev/null
  # Which of the two goes first alternates, and the ratios are worked out
  # after the loop: in a fixed order one of them always follows the loop's
  # own work and alone pays for the caches that work cooled.
  for ((i = 0; i < n; i++)); do
    if ((i % 2 == 0)); then
      times_a+=("$(wall_us "${a[@]}")")
      times_b+=("$(wall_us "${b[@]}")")
    else
      times_b+=("$(wall_us "${b[@]}")")
      times_a+=("$(wall_us "${a[@]}")")
    fi
  done
  for ((i = 0; i < n; i++)); do
    ratios+=("$(awk -v a="${times_a[i]}" -v b="${times_b[i]}" 'BEGIN { printf "%.4f", a / b }')")
  done
  printf '%s\n' "${ratios[@]}" | sort -g | awk -v name="$name" -v ma="$(median "${times_a[@]}")" \
    -v mb="$(median "${times_b[@]}")" '
    { r[NR] = $1 }
    END {
      med = (NR % 2) ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
      printf "  %-40s %9.2f ms %9.2f ms   %6.3f  (%5.3f-%5.3f)\n", name, ma / 1000, mb / 1000, med, r[1], r[NR]
    }'
}
header() {
  printf '  %-40s %12s %12s   %6s  %s\n' "$1" "A median" "B median" "A/B" "(pairs' range)"
}

# --- installations -----------------------------------------------------------
# Each build runs from a folder of its own (its log lies beside it); the
# journal, when on, is a file in that folder.
for which in current base; do mkdir -p "$work/$which/bin" "$work/$which/requests"; done
cp "$current_bin/Kestrelbatch" "$work/current/bin/"
cp "$builds/base/bin/Kestrelbatch" "$work/base/bin/"
# Both start the program through env, so that journal off and on pay alike.
run_off() { env -u KESTRELBATCH_JOURNAL "$work/$1/bin/Kestrelbatch" "$2" "$work/$1/requests"; }
run_on() { env KESTRELBATCH_JOURNAL="$work/$1/journal.jsonl" "$work/$1/bin/Kestrelbatch" "$2" "$work/$1/requests"; }
request() {  # NAME LINE...: the same request file for both builds
  local name=$1 which line
  shift
  for which in current base; do
    : >"$work/$which/requests/$name.in"
    for line in "$@"; do printf '%s\r\n' "$line" >>"$work/$which/requests/$name.in"; done
  done
}
same_answer() {  # NAME: both builds answered, byte for byte alike
  [ -f "$work/current/requests/$1.out" ] || fail "this tree wrote no $1.out; its log: $(tail -n 5 "$work/current/bin/Kestrelbatch.log")"
  cmp -s "$work/current/requests/$1.out" "$work/base/requests/$1.out" ||
    fail "the answers to $1 differ between this tree and $base_commit"
}

# --- over ODBC ---------------------------------------------------------------
user=kestrel
password=$(od -An -N9 -tx1 /dev/urandom | tr -d ' \n')
cat >"$work/scenario.json" <<EOF
{"users": {"$user": "$password"},
 "procedures": {"_GetCustomerID": {
   "result_sets": [{"columns": [{"name": "found", "type": "int"}], "rows": [[1]]}],
   "outputs": ["CUST-77"]}}}
EOF
source "$bench_dir/bench_odbc.sh"
odbc_peer_start "$work/scenario.json"
trap 'kill "$peer_pid" 2>/dev/null || true; wait "$peer_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
odbc_registry=$work/odbc.reg
printf 'Windows Registry Editor Version 5.00\r\n\r\n%s\r\n"User"="%s"\r\n"Password"="%s"\r\n"Server"="%s"\r\n' \
  '[HKEY_LOCAL_MACHINE\Software\Larkmoor Software, Inc.\Pellanor\1.0\Settings\DB]' \
  "$user" "$password" "$server" >"$odbc_registry"
chmod 600 "$odbc_registry"
export KESTRELBATCH_REGISTRY=$odbc_registry
object=('REQUEST_TYPE|1|1|REQUEST_PROBLEM' 'REQUEST_OBJECT_CID|1|1|0001' 'REQUEST_OBJECT_ID|1|1|1')
request lookup 'REQUEST_METHOD|1|1|REQUEST_CUSTOMER_ID' "${object[@]}"
request unsupported 'REQUEST_METHOD|1|1|REQUEST_DELETE' "${object[@]}"
for which in current base; do
  run_off "$which" lookup
  run_off "$which" unsupported
done
same_answer lookup
same_answer unsupported
grep -q '^ZEM_CUSTOMER_ID|1|1|CUST-77' "$work/current/requests/lookup.out" ||
  fail "the lookup did not find the customer id"
connection_string="DRIVER={SQL Server};SERVER=$server;DATABASE=Object;UID=$user;PWD=$password;"
# Started through env as the runs are, so that neither side pays one exec more.
c_client=(env "$builds/yardsticks/odbc_connect_baseline" "$connection_string" _GetCustomerID 0001 1)
"${c_client[@]}" || fail "the C client could not connect and call"

echo
echo "== over ODBC against the TDS test peer ($runs pairs each; A: this tree, B: $base_commit)"
header "case"
for method in lookup unsupported; do
  for journal in off on; do
    a=("run_$journal" current "$method")
    b=("run_$journal" base "$method")
    paired "$method, journal $journal" "$runs"
  done
done
echo "  what the journal costs this tree (A: journal on, B: off):"
for method in lookup unsupported; do
  a=(run_on current "$method")
  b=(run_off current "$method")
  paired "$method" "$runs"
done
echo "  against the C client doing connect + the same call (A: this tree, B: the C client):"
for journal in off on; do
  a=("run_$journal" current lookup)
  b=("${c_client[@]}")
  paired "lookup, journal $journal" "$runs"
done
# The cases above answer the same request again and again, so each run first
# removes the answer the run before wrote, and its flush then carries that
# removal too. A caller that names each request anew (one per event) pays
# neither: each run below answers a request of its own, written beforehand.
fresh=$work/current/fresh
mkdir -p "$fresh"
for ((i = 0; i <= runs; i++)); do cp "$work/current/requests/lookup.in" "$fresh/r$i.in"; done
echo 0 >"$work/fresh.next"
run_fresh() {  # the next request of its own; the count is in a file, as runs are subshells
  local i
  read -r i <"$work/fresh.next"
  echo $((i + 1)) >"$work/fresh.next"
  env -u KESTRELBATCH_JOURNAL "$work/current/bin/Kestrelbatch" "r$i" "$fresh"
}
a=(run_fresh)
b=("${c_client[@]}")
paired "lookup, journal off, a new request each" "$runs"
grep -q '^ZEM_CUSTOMER_ID|1|1|CUST-77' "$fresh/r$runs.out" ||
  fail "the lookups of requests of their own did not find the customer id"
kill "$peer_pid" 2>/dev/null || true
wait "$peer_pid" 2>/dev/null || true

# --- the large query on the sandbox desk --------------------------------------
desk=$work/desk.sqlite
desk_password=$(od -An -N9 -tx1 /dev/urandom | tr -d ' \n')
KESTREL_SANDBOX_LOGIN_PASSWORD=$desk_password KESTREL_SANDBOX_USER_PASSWORD=$desk_password \
  "$current_bin/kestrel-sandbox" create "$desk" >/dev/null
sqlite3 "$desk" >/dev/null <<SQL
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $tickets)
INSERT INTO tickets (problem_id, object_cid, object_id, session_handle, user_id, system, component,
                     item, module, severity, problem_code, description, problem_type, status,
                     date_entered, date_updated)
SELECT printf('BEN%07d', i), '0001', 1, NULL, 'demo', 'BENCH', CASE i % 2 WHEN 0 THEN 'EVEN' ELSE 'ODD' END,
       printf('item-%05d', i), 'MODULE', 1 + i % 5, 'SW01',
       printf('Benchmark ticket %d: the checkout page answers error 500 for every basket', i),
       'INCIDENT', 'Open', printf('2024-03-%02d %02d:%02d:00', 1 + i % 28, i % 24, i % 60),
       CASE i % 3 WHEN 0 THEN NULL ELSE '2024-04-01 12:00:00' END
FROM n;
COMMIT;
PRAGMA wal_checkpoint(TRUNCATE);
SQL
desk_registry=$work/desk.reg
printf 'Windows Registry Editor Version 5.00\r\n\r\n%s\r\n"User"="kestrel"\r\n"Password"="%s"\r\n"Server"="sandbox:%s"\r\n' \
  '[HKEY_LOCAL_MACHINE\Software\Larkmoor Software, Inc.\Pellanor\1.0\Settings\DB]' \
  "$desk_password" "$desk" >"$desk_registry"
chmod 600 "$desk_registry"
export KESTRELBATCH_REGISTRY=$desk_registry
request query 'REQUEST_METHOD|1|1|REQUEST_QUERY' "${object[@]}" 'REQUEST_SYSTEM|1|1|BENCH'
for which in current base; do run_off "$which" query; done
same_answer query
lines=$(wc -l <"$work/current/requests/query.out")
[ "$lines" -eq $((12 * tickets + 2)) ] || fail "the answer has $lines lines, not $((12 * tickets + 2))"
shell_rows=$work/shell-rows.txt
shell_then_sync() {
  sqlite3 "$desk" ".output $shell_rows" \
    "SELECT problem_id, user_id, system, component, item, module, problem_type, severity,
            date_entered, date_updated, description, problem_code
     FROM tickets WHERE system = 'BENCH' ORDER BY ticket_no" && sync "$shell_rows"
}

echo
echo "== ticket query on the sandbox desk, $tickets tickets ($(du -h "$work/current/requests/query.out" | cut -f1) answer, identical; A: this tree, B: $base_commit)"
header "case"
for journal in off on; do
  a=("run_$journal" current query)
  b=("run_$journal" base query)
  paired "query, journal $journal" "$runs"
done
a=(run_on current query)
b=(run_off current query)
paired "journal's cost (A: on, B: off)" "$runs"
a=(run_off current query)
b=(shell_then_sync)
paired "against the sqlite3 shell + sync (B)" "$runs"
echo "  peak RSS this tree $(highest_peak_kib 2 "$work/current/bin/Kestrelbatch" query "$work/current/requests") KiB," \
  "$base_commit $(highest_peak_kib 2 "$work/base/bin/Kestrelbatch" query "$work/base/requests") KiB"
