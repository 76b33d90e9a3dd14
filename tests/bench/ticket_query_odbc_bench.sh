#!/usr/bin/env bash
# A ticket query answered with 100,000 tickets (twelve columns each) by the
# TDS test peer through unixODBC + FreeTDS: the 1,200,002-line response.
# Goal: peak RSS at most 16 MiB, whatever the answer's size (the rows are read
# as they are written). The peer, a Python program, bounds the wall time: it is
# reported, without a goal.
#
#   tests/bench/ticket_query_odbc_bench.sh BUILD_BIN_DIR [RUNS] [TICKETS]
#
# Prints the figures and PASS or MISS per goal; exits non-zero only when the
# measurement cannot be set up.
set -euo pipefail

readonly RSS_GOAL_KIB=$((16 * 1024))

fail() {
  echo "ticket_query_odbc_bench: $*" >&2
  exit 1
}

[ $# -ge 1 ] || fail "usage: $0 BUILD_BIN_DIR [RUNS] [TICKETS]"
bin_dir=$(cd "$1" && pwd) || fail "no directory $1"
runs=${2:-5}
tickets=${3:-100000}
[ -x "$bin_dir/Kestrelbatch" ] || fail "$bin_dir/Kestrelbatch is not built"
[ -x /usr/bin/time ] || fail "/usr/bin/time is missing (Debian package 'time')"
source "$(dirname "$0")/bench_odbc.sh"
source "$(dirname "$0")/bench_common.sh"
export LC_ALL=C.UTF-8

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

user=kestrel
password=$(od -An -N9 -tx1 /dev/urandom | tr -d ' \n')
cat >"$work/scenario.json" <<JSON
{"users": {"$user": "$password"},
 "procedures": {
  "_ZEMAutoConnect": {"outputs": [5, 0]},
  "_ZEMConnect": {"outputs": [0, 0]},
  "_ZEMProblemList": {"result_sets": [{
    "columns": [{"name": "ProblemID", "type": "varchar", "size": 20},
                {"name": "User", "type": "varchar", "size": 100},
                {"name": "System", "type": "varchar", "size": 100},
                {"name": "Component", "type": "varchar", "size": 100},
                {"name": "Item", "type": "varchar", "size": 100},
                {"name": "Module", "type": "varchar", "size": 100},
                {"name": "ProblemType", "type": "varchar", "size": 100},
                {"name": "Severity", "type": "int"},
                {"name": "DateEntered", "type": "datetime"},
                {"name": "DateUpdated", "type": "datetime"},
                {"name": "Description", "type": "nvarchar", "size": 255},
                {"name": "ProblemCode", "type": "varchar", "size": 100}],
    "generate": {"count": $tickets, "row": [
      "BEN{n}", "demo", "BENCH", "EVEN", "item-{n}", "MODULE", "INCIDENT", 3,
      "2024-03-05T14:30:00", "2024-04-01T12:00:00",
      "Benchmark ticket {n}: the checkout page answers error 500 for every basket", "SW01"]}}]}
 }}
JSON
odbc_peer_start "$work/scenario.json"
odbc_install_kestrelbatch "$bin_dir/Kestrelbatch" "$user" "$password"
printf '%s\r\n' "REQUEST_TYPE|1|1|REQUEST_PROBLEM" "REQUEST_METHOD|1|1|REQUEST_QUERY" \
  "REQUEST_OBJECT_CID|1|1|0001" "REQUEST_OBJECT_ID|1|1|1" "REQUEST_SYSTEM|1|1|BENCH" \
  >"$work/requests/query.in"
kestrel=("$work/bin/Kestrelbatch" query "$work/requests")

"${kestrel[@]}" >/dev/null 2>&1 || true
lines=$(wc -l <"$work/requests/query.out" 2>/dev/null || echo 0)
expected=$((12 * tickets + 2))
[ "$lines" -eq "$expected" ] ||
  fail "the response has $lines lines, not $expected; the log: $(tail -n 5 "$work/bin/Kestrelbatch.log" 2>/dev/null)"

wall=()
for ((i = 0; i < runs; i++)); do wall+=("$(wall_us "${kestrel[@]}")"); done
k=$(median "${wall[@]}")
peak=$(highest_peak_kib "$runs" "${kestrel[@]}")
echo "ticket query over ODBC of $tickets tickets ($runs runs)"
echo "  Kestrelbatch, $expected-line response: median $(ms "$k") ms"
awk -v kib="$peak" -v goal="$RSS_GOAL_KIB" 'BEGIN {
  printf "  peak RSS %.2f MiB (goal <= %d MiB): %s\n", kib / 1024, goal / 1024, kib <= goal ? "PASS" : "MISS" }'
