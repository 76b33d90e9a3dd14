#!/usr/bin/env bash
# Ticket queries on the sandbox desk that find 10,000, 100,000 and 1,000,000
# tickets and write their 12 * N + 2-line responses, each against the sqlite3
# shell writing the same rows (the twelve answered columns) to a file.
# Interleaved runs, medians, per size.
# Goals: at 1,000,000 tickets Kestrelbatch takes at most 1.5 times the
# shell's wall time; peak RSS at most 16 MiB at every size (memory stays flat
# while the time per ticket stays level).
# A response is synced to disk before it takes its name; the shell's file is
# not. The "shell+sync" column times the shell followed by the same sync of its
# file, so the fixed cost of durability shows at the small sizes.
#
#   tests/bench/ticket_query_bench.sh BUILD_BIN_DIR [RUNS] [SIZES]
#
# RUNS (default 7) timed runs of each per size; SIZES (default
# "10000 100000 1000000") the numbers of tickets.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 BUILD_BIN_DIR [RUNS] [SIZES]" >&2; exit 2; }
source "$(dirname "$0")/bench_common.sh"
runs=${2:-7}
read -ra sizes <<<"${3:-10000 100000 1000000}"
readonly RATIO_GOAL=1.5 RSS_GOAL_KIB=$((16 * 1024))
bench_prepare_install "$1"

# Replaces the desk's benchmark tickets with N open tickets of system BENCH in
# one transaction; dates as the desk stores them.
fill_desk() {
  sqlite3 "$desk" <<SQL
BEGIN;
DELETE FROM tickets WHERE system = 'BENCH';
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $1)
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
SQL
  sqlite3 "$desk" 'PRAGMA wal_checkpoint(TRUNCATE);' >/dev/null
}

bench_request all 'REQUEST_TYPE|1|1|REQUEST_PROBLEM' 'REQUEST_METHOD|1|1|REQUEST_QUERY' \
  'REQUEST_OBJECT_CID|1|1|0001' 'REQUEST_OBJECT_ID|1|1|1' 'REQUEST_SYSTEM|1|1|BENCH'
kestrel=("$install/bin/Kestrelbatch" all "$install/requests")
shell_output=$install/shell-rows.txt
reference=(sqlite3 "$desk" ".output $shell_output"
       "SELECT problem_id, user_id, system, component, item, module, problem_type, severity,
               date_entered, date_updated, description, problem_code
        FROM tickets WHERE system = 'BENCH' ORDER BY ticket_no")
shell_then_sync() { "${reference[@]}" && sync "$shell_output"; }
reference_synced=(shell_then_sync)

echo "ticket query on the sandbox desk ($runs runs each per size, interleaved; medians)"
printf '  %9s  %13s  %11s  %11s  %6s  %6s  %9s  %10s  %10s\n' tickets "Kestrelbatch" "shell" "shell+sync" \
  ratio "+sync" "us/ticket" "peak RSS" "shell RSS"
missed=0
for n in "${sizes[@]}"; do
  fill_desk "$n"
  "${kestrel[@]}"
  lines=$(wc -l <"$install/requests/all.out")
  [ "$lines" -eq $((12 * n + 2)) ] || { echo "$0: the response has $lines lines, not $((12 * n + 2))" >&2; exit 1; }
  "${reference[@]}"
  rows=$(wc -l <"$shell_output")
  [ "$rows" -eq "$n" ] || { echo "$0: the shell wrote $rows rows, not $n" >&2; exit 1; }

  time_interleaved "$runs" reference reference_synced kestrel
  k=$(median "${kestrel_us[@]}")
  s=$(median "${reference_us[@]}")
  d=$(median "${reference_synced_us[@]}")
  ratio=$(awk -v k="$k" -v s="$s" 'BEGIN { printf "%.2f", k / s }')
  durable_ratio=$(awk -v k="$k" -v s="$d" 'BEGIN { printf "%.2f", k / s }')
  per_ticket=$(awk -v k="$k" -v n="$n" 'BEGIN { printf "%.2f", k / n }')
  rss=$(highest_peak_kib 3 "${kestrel[@]}")
  time_verdict=$([ "$n" -eq 1000000 ] && verdict "$ratio" "$RATIO_GOAL" || echo "-")
  printf '  %9d  %10s ms  %8s ms  %8s ms  %6s  %6s  %9s  %6s KiB  %6s KiB   time %s, memory %s\n' "$n" \
    "$(ms "$k")" "$(ms "$s")" "$(ms "$d")" "$ratio" "$durable_ratio" "$per_ticket" "$rss" \
    "$(highest_peak_kib 3 "${reference[@]}")" "$time_verdict" "$(verdict "$rss" "$RSS_GOAL_KIB")"
  [ "$time_verdict" != MISSED ] && [ "$(verdict "$rss" "$RSS_GOAL_KIB")" = ok ] || missed=1
done
echo "  goals: ratio <= $RATIO_GOAL at 1,000,000 tickets, peak RSS <= $((RSS_GOAL_KIB / 1024)) MiB at every size:" \
  "$([ $missed = 0 ] && echo ok || echo MISSED)"
