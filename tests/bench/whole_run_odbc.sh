#!/usr/bin/env bash
# Whole-run benchmark: Kestrelbatch connecting to the TDS test peer through
# unixODBC + FreeTDS and answering an unsupported method, against a baseline
# program that only connects through the same driver and disconnects. Both
# are timed in the same script run, interleaved, and compared by medians.
#
#   tests/bench/whole_run_odbc.sh BUILD_BIN_DIR [RUNS]
#
# BUILD_BIN_DIR holds Kestrelbatch (build-bench/bin); the baseline program is
# taken from ../tests/bench/ beside it, or from $KESTREL_ODBC_BASELINE.
# RUNS (default 30, at least 20) timed runs of each. KESTREL_TDS_DRIVER
# overrides where FreeTDS's ODBC driver library is looked for.
#
# Prints the figures and PASS or MISS per goal: median wall time ratio at most
# 1.3, Kestrelbatch's peak resident memory at most 12 MiB. Exits non-zero only
# when the measurement cannot be set up, never on a missed goal.
set -euo pipefail

readonly RATIO_GOAL=1.3
readonly RSS_GOAL_KIB=$((12 * 1024))

fail() {
  echo "whole_run_odbc: $*" >&2
  exit 1
}

[ $# -ge 1 ] || fail "usage: $0 BUILD_BIN_DIR [RUNS]"
bin_dir=$(cd "$1" && pwd) || fail "no directory $1"
runs=${2:-30}
((runs >= 20)) || fail "at least 20 runs are needed, not $runs"

kestrelbatch=$bin_dir/Kestrelbatch
baseline=${KESTREL_ODBC_BASELINE:-$bin_dir/../tests/bench/odbc_connect_baseline}
for f in "$kestrelbatch" "$baseline"; do
  [ -x "$f" ] || fail "$f is not built"
done
[ -x /usr/bin/time ] || fail "/usr/bin/time is missing (Debian package 'time')"
source "$(dirname "$0")/bench_common.sh"
source "$(dirname "$0")/bench_odbc.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The peer accepts one login whose password is made up for this run.
user=kestrel
password=$(od -An -N9 -tx1 /dev/urandom | tr -d ' \n')
printf '{"users": {"%s": "%s"}}\n' "$user" "$password" >"$work/scenario.json"
odbc_peer_start "$work/scenario.json"
export LC_ALL=C.UTF-8
odbc_install_kestrelbatch "$kestrelbatch" "$user" "$password"
printf '%s\r\n' "REQUEST_TYPE|1|1|REQUEST_PROBLEM" "REQUEST_METHOD|1|1|REQUEST_DELETE" \
  "REQUEST_OBJECT_CID|1|1|0001" "REQUEST_OBJECT_ID|1|1|1" >"$work/requests/bench.in"
connection_string="DRIVER={SQL Server};SERVER=$server;DATABASE=Object;UID=$user;PWD=$password;"

kestrel=("$work/bin/Kestrelbatch" bench "$work/requests")
reference=("$baseline" "$connection_string")

# Both must do their work before anything is timed.
rm -f "$work/requests/bench.out"
"${kestrel[@]}" >/dev/null 2>&1 || true
grep -q '^REQUEST_RETURN_CODE|1|1|50000' "$work/requests/bench.out" 2>/dev/null ||
  fail "Kestrelbatch did not answer the request; its log: $(cat "$work/bin/Kestrelbatch.log" 2>/dev/null)"
"${reference[@]}" >/dev/null 2>&1 || fail "the baseline could not connect"

time_interleaved "$runs"
batch_median=$(median "${kestrel_us[@]}")
baseline_median=$(median "${reference_us[@]}")
batch_rss=$(highest_peak_kib 5 "${kestrel[@]}")
baseline_rss=$(highest_peak_kib 5 "${reference[@]}")

awk -v runs="$runs" -v b="$batch_median" -v base="$baseline_median" -v goal="$RATIO_GOAL" \
    -v rss="$batch_rss" -v base_rss="$baseline_rss" -v rss_goal="$RSS_GOAL_KIB" 'BEGIN {
  ratio = b / base
  printf "whole run over ODBC (%d runs each, interleaved)\n", runs
  printf "  Kestrelbatch, unsupported method: median %.2f ms\n", b / 1000
  printf "  baseline, connect + disconnect:   median %.2f ms\n", base / 1000
  printf "  ratio %.3f (goal <= %.1f): %s\n", ratio, goal, ratio <= goal ? "PASS" : "MISS"
  printf "  peak RSS Kestrelbatch %.2f MiB (goal <= %d MiB): %s; baseline %.2f MiB\n",
         rss / 1024, rss_goal / 1024, rss <= rss_goal ? "PASS" : "MISS", base_rss / 1024
}'
