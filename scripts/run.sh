#!/usr/bin/env bash
# Starts the reference service, then Zefo against it; stops the service
# when Zefo ends. The service's ports can be chosen:
#   ZEFO_HTTP_PORT (18080), ZEFO_PUSH_PORT (18443), ZEFO_CONTROL_PORT (18081)
set -euo pipefail
build_dir=${1:-build}
shift || true
bin="$build_dir/bin"
data_dir="${ZEFO_REFSERVICE_DATA:-$build_dir/refservice-data}"
http_port=${ZEFO_HTTP_PORT:-18080}
push_port=${ZEFO_PUSH_PORT:-18443}
control_port=${ZEFO_CONTROL_PORT:-18081}
mkdir -p "$data_dir"
data_dir=$(realpath "$data_dir")

service_pid=""
cleanup() { [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null || true; }
trap cleanup EXIT

ready="$data_dir/ready.txt"
log="$data_dir/refservice.log"
rm -f "$ready"
# Demo news every two minutes, so pushed updates show while you watch.
"$bin/zefo-refservice" --http-port "$http_port" --push-port "$push_port" --control-port "$control_port" \
  --news-every 120 --data "$data_dir" >"$ready" 2>"$log" &
service_pid=$!
for _ in $(seq 1 100); do
  grep -q "ready" "$ready" 2>/dev/null && break
  kill -0 "$service_pid" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q "ready" "$ready" 2>/dev/null; then
  echo "make run: the reference service did not start:" >&2
  sed 's/^/  /' "$log" >&2
  echo "  Are ports $http_port, $push_port or $control_port taken? Choose others with" >&2
  echo "  ZEFO_HTTP_PORT, ZEFO_PUSH_PORT and ZEFO_CONTROL_PORT, e.g." >&2
  echo "  ZEFO_HTTP_PORT=28080 ZEFO_PUSH_PORT=28443 ZEFO_CONTROL_PORT=28081 make run" >&2
  exit 1
fi
echo "reference service: $(head -n1 "$ready")"
ca=$(sed -n 's/.*ca=\([^ ]*\).*/\1/p' "$ready" | head -n1)
[ -n "$ca" ] && export ZEFO_PUSH_CA_FILE="$ca"
base="http://127.0.0.1:$http_port"
export ZEFO_SERVICE_URL="$base" ZEFO_ROUTER_URL="$base" ZEFO_FORUM_URL="$base/forum" ZEFO_HOME_URL="$base/"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: starting Zefo on a virtual X server (xvfb-run)." >&2
  xvfb-run -a "$bin/zefo" "$@"
else
  "$bin/zefo" "$@"
fi
