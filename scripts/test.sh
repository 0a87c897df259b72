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
echo "test: ctest took $((SECONDS - start)) s"
exit "$status"
