#!/usr/bin/env bash
# A ticket query that finds 10,000 tickets on the sandbox desk and writes its
# 120,002-line response, against the sqlite3 shell writing the same rows (the
# twelve answered columns) to a file. Interleaved runs, medians.
# Goal: Kestrelbatch at most 2 times the shell's wall time; peak RSS under
# 64 MiB, growing linearly with the number of tickets (5,000 vs 10,000).
#
#   tests/bench/ticket_query_bench.sh BUILD_BIN_DIR [RUNS]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 BUILD_BIN_DIR [RUNS]" >&2; exit 2; }
source "$(dirname "$0")/bench_common.sh"
runs=${2:-21}
bench_prepare_install "$1"

# 10,000 open tickets of system BENCH in one transaction, half of them of
# component EVEN; dates as the desk stores them.
sqlite3 "$desk" <<'SQL'
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000)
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

query_request() {  # NAME SEARCH-LINE...
  local name=$1
  shift
  bench_request "$name" 'REQUEST_TYPE|1|1|REQUEST_PROBLEM' 'REQUEST_METHOD|1|1|REQUEST_QUERY' \
    'REQUEST_OBJECT_CID|1|1|0001' 'REQUEST_OBJECT_ID|1|1|1' "$@"
}
query_request all 'REQUEST_SYSTEM|1|1|BENCH'
query_request half 'REQUEST_SYSTEM|1|1|BENCH' 'REQUEST_COMPONENT|1|1|EVEN'
kestrel=("$install/bin/Kestrelbatch" all "$install/requests")
shell_output=$install/shell-rows.txt
shell=(sqlite3 "$desk" ".output $shell_output"
       "SELECT problem_id, user_id, system, component, item, module, problem_type, severity,
               date_entered, date_updated, description, problem_code
        FROM tickets WHERE system = 'BENCH' ORDER BY ticket_no")

"${kestrel[@]}"
lines=$(wc -l <"$install/requests/all.out")
[ "$lines" -eq 120002 ] || { echo "$0: the response has $lines lines, not 120002" >&2; exit 1; }
"${shell[@]}"
rows=$(wc -l <"$shell_output")
[ "$rows" -eq 10000 ] || { echo "$0: the shell wrote $rows rows, not 10000" >&2; exit 1; }

time_interleaved "$runs"
full_kib=() half_kib=()
for ((i = 0; i < 3; i++)); do
  full_kib+=("$(peak_kib "${kestrel[@]}")")
  half_kib+=("$(peak_kib "$install/bin/Kestrelbatch" half "$install/requests")")
done

k=$(median "${kestrel_us[@]}")
s=$(median "${shell_us[@]}")
ratio=$(awk -v k="$k" -v s="$s" 'BEGIN { printf "%.2f", k / s }')
full=$(max "${full_kib[@]}")
half=$(max "${half_kib[@]}")
echo "ticket query of 10,000 tickets ($runs runs each, interleaved)"
echo "  Kestrelbatch, 120,002-line response: median $(ms "$k") ms"
echo "  sqlite3 shell, same rows to a file:  median $(ms "$s") ms"
echo "  ratio $ratio (goal <= 2): $(verdict "$ratio" 2)"
echo "  peak RSS Kestrelbatch: 10,000 tickets $full KiB (goal < 65536): $(verdict "$full" 65535); 5,000 tickets $half KiB"
