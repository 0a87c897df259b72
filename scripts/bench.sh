#!/usr/bin/env bash
# `make bench`: runs every benchmark of the build folder (several runs each,
# on a private Xvfb where a window is timed), keeps what each printed in
# <build>/bench-results/, and rewrites the table of figures in
# docs/PERFORMANCE.md from it. BENCH_RUNS sets the runs of the benchmarks
# that start real processes (5 by default).
set -euo pipefail
build_dir=$(realpath "${1:-build}")
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${BENCH_RUNS:-5}
out="$build_dir/bench-results"
mkdir -p "$out"
cd "$build_dir"
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---no-sandbox --disable-gpu}"

# Google Benchmark programs: repetitions give medians and ranges.
gbench() {
  local name=$1
  shift
  echo "bench: $name"
  QT_QPA_PLATFORM=offscreen "bin/$name" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=false \
    --benchmark_out="$out/$name.json" --benchmark_out_format=json "$@" >"$out/$name.txt" 2>"$out/$name.err"
}
# Programs that start the client and time it on their own X server.
processes() {
  local name=$1
  shift
  echo "bench: $name"
  "bin/$name" "$@" >"$out/$name.txt" 2>"$out/$name.err"
}

gbench bench_data --benchmark_filter=5000
gbench bench_cache
gbench bench_main_window
gbench bench_search
gbench bench_push
processes bench_coldstart "$runs"
processes bench_detail "$runs"
processes bench_push_screen "$runs"
processes bench_search_screen "$runs"

python3 "$root/scripts/perf_table.py" "$out" "$root/docs/PERFORMANCE.md"
echo "bench: the table in docs/PERFORMANCE.md is rewritten from $out"
