#!/usr/bin/env bash
# A whole Kestrelbatch run on the sandbox desk, answered by the dispatcher (an
# unsupported method), against the sqlite3 shell opening the same desk file
# and running one INSERT into a scratch table. Interleaved runs, medians.
# Goal: Kestrelbatch at most 1.2 times the shell's wall time; peak RSS at
# most 12 MiB.
#
#   tests/bench/sandbox_run_bench.sh BUILD_BIN_DIR [RUNS]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 BUILD_BIN_DIR [RUNS]" >&2; exit 2; }
source "$(dirname "$0")/bench_common.sh"
runs=${2:-31}
bench_prepare_install "$1"

bench_request unsupported 'REQUEST_TYPE|1|1|REQUEST_PROBLEM' 'REQUEST_METHOD|1|1|REQUEST_BENCH' \
  'REQUEST_OBJECT_CID|1|1|0001' 'REQUEST_OBJECT_ID|1|1|1'
sqlite3 "$desk" 'CREATE TABLE bench_scratch (n INTEGER)'
kestrel=("$install/bin/Kestrelbatch" unsupported "$install/requests")
reference=(sqlite3 "$desk" 'INSERT INTO bench_scratch (n) VALUES (1)')

"${kestrel[@]}"
grep -q '^REQUEST_RETURN_CODE|1|1|50000' "$install/requests/unsupported.out" ||
  { echo "$0: unexpected answer:" >&2; cat "$install/requests/unsupported.out" >&2; exit 1; }

time_interleaved "$runs"

k=$(median "${kestrel_us[@]}")
s=$(median "${reference_us[@]}")
ratio=$(awk -v k="$k" -v s="$s" 'BEGIN { printf "%.2f", k / s }')
rss=$(highest_peak_kib 5 "${kestrel[@]}")
echo "sandbox run ($runs runs each, interleaved)"
echo "  Kestrelbatch, unsupported method: median $(ms "$k") ms"
echo "  sqlite3 shell, one INSERT:        median $(ms "$s") ms"
echo "  ratio $ratio (goal <= 1.2): $(verdict "$ratio" 1.2)"
echo "  peak RSS Kestrelbatch $rss KiB (goal <= 12288): $(verdict "$rss" 12288); sqlite3 shell $(highest_peak_kib 5 "${reference[@]}") KiB"
