#!/usr/bin/env bash
# Runs every test through CTest with a visible summary.
set -euo pipefail
build_dir=${1:-build}
export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu"
# Tests start their own reference service on free ports; nothing else is
# needed here.
cd "$build_dir"
# Each executable is one CTest test (a long one a few shards): a failing
# case is named in the output. How long the tests alone took, apart from
# the build before them:
start=$SECONDS
status=0
ctest --output-on-failure --timeout 600 -j "$(nproc)" || status=$?

# LeakSanitizer's own tracer sometimes crashes at a loaded process's exit
# (a thread still ending as it stops the world): no leak and no failed case,
# yet the test fails. Only when every failed test failed that way alone are
# they run once more.
tracer_crash_only() {
  local failed=Testing/Temporary/LastTestsFailed.log log=Testing/Temporary/LastTest.log name out
  [ -s "$failed" ] || return 1
  while IFS=: read -r _ name; do
    out=$(awk -v t="Testing: $name" '$0 ~ t"$" {on=1} on {print} on && /^Test (Passed|Failed)/ {exit}' "$log")
    grep -q "Tracer caught signal" <<<"$out" || return 1
    ! grep -q -E "\[  FAILED  \]|: Failure|ERROR: (Address|LeakSanitizer: detected)" <<<"$out" || return 1
  done <"$failed"
}
if [ "$status" -ne 0 ] && tracer_crash_only; then
  echo "test: LeakSanitizer's tracer crashed as a test ended (its cases passed); the failed tests once more"
  status=0
  ctest --output-on-failure --timeout 600 --rerun-failed || status=$?
fi
echo "test: ctest took $((SECONDS - start)) s"
exit "$status"
