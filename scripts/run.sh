#!/usr/bin/env bash
# Starts the reference service, then Zefo against it; stops the service
# when Zefo ends.
set -euo pipefail
build_dir=${1:-build}
bin="$build_dir/bin"
data_dir="${ZEFO_REFSERVICE_DATA:-$build_dir/refservice-data}"
mkdir -p "$data_dir"
data_dir=$(realpath "$data_dir")

service_pid=""
cleanup() { [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null || true; }
trap cleanup EXIT

if "$bin/zefo-refservice" --help >/dev/null 2>&1; then
  ready="$data_dir/ready.txt"
  rm -f "$ready"
  # Demo news every two minutes, so pushed updates show while you watch.
  "$bin/zefo-refservice" --http-port 18080 --push-port 18443 --control-port 18081 --news-every 120 \
    --data "$data_dir" >"$ready" 2>"$data_dir/refservice.log" &
  service_pid=$!
  for _ in $(seq 1 100); do grep -q "ready" "$ready" 2>/dev/null && break; sleep 0.1; done
  ca=$(sed -n 's/.*ca=\([^ ]*\).*/\1/p' "$ready" | head -n1)
  [ -n "$ca" ] && export ZEFO_PUSH_CA_FILE="$ca"
  echo "reference service: $(head -n1 "$ready")"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: starting Zefo on a virtual X server (xvfb-run)." >&2
  xvfb-run -a "$bin/zefo" "$@"
else
  "$bin/zefo" "$@"
fi
