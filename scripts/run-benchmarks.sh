#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench/) and prints their figures:
# the request-file lookups (Google Benchmark) and every whole-process script
# under tests/bench/ (the executable ones; the others are sourced helpers).
# Each is called as `tests/bench/NAME.sh build-bench/bin` and prints its own
# figures and its verdict per goal. A missed goal does not fail this script; a
# benchmark that cannot be set up does.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

export LC_ALL=C.UTF-8
build=build-bench
lookup_goal_ms=50

echo "== build ($build, Release)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTREL_BUILD_LOGIN=OFF \
  -DKESTREL_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" \
  --target Kestrelbatch kestrel-sandbox odbc_connect_baseline kestrel_lookup_bench

status=0

echo
echo "== request lookups (100,000-line request file, goal: < $lookup_goal_ms ms)"
lookup_json=$(mktemp)
trap 'rm -f "$lookup_json"' EXIT
if "$build/tests/bench/kestrel_lookup_bench" --benchmark_repetitions=10 \
     --benchmark_out="$lookup_json" --benchmark_out_format=json; then
  python3 - "$lookup_json" "$lookup_goal_ms" <<'EOF'
import json, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type") == "iteration"]
goal = float(sys.argv[2])
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
times = sorted(b["real_time"] * scale[b["time_unit"]] for b in runs)
half = len(times) // 2
median = times[half] if len(times) % 2 else (times[half - 1] + times[half]) / 2
print("  all lookups of one run: median %.2f ms (slowest %.2f ms) of %d repetitions: %s"
      % (median, times[-1], len(times), "PASS" if median < goal else "MISS"))
EOF
else
  echo "  the lookup benchmark failed"
  status=1
fi

for script in tests/bench/*.sh; do
  [ -x "$script" ] || continue
  echo
  echo "== $(basename "$script" .sh)"
  "$script" "$build/bin" || status=1
done
exit "$status"
