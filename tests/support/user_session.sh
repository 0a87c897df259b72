# Sourced by the shell tests that run Zefo's programs as a user does. The
# test sets test_name, build (the build folder) and work (its temporary
# folder), keeps the processes it starts in the array pids, and kills them
# on the way out.

fail() {
  echo "$test_name: $*" >&2
  exit 1
}

wait_for() {  # wait_for SECONDS COMMAND...: true once COMMAND succeeds
  local until=$((SECONDS + $1))
  shift
  while [ $SECONDS -lt $until ]; do
    "$@" && return 0
    sleep 0.2
  done
  return 1
}

# A user's own folders under $work/home.
use_own_home() {
  export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
}

# The reference service on free ports with ARGS, its addresses exported for
# the client; its process in $service, its control port in $control.
start_service() {  # start_service ARGS...
  "$build/bin/zefo-refservice" --http-port 0 --push-port 0 --control-port 0 "$@" >"$work/service.txt" 2>/dev/null &
  service=$!
  pids+=($service)
  wait_for 20 grep -q ready "$work/service.txt" || fail "the reference service did not start"
  local http
  http=$(sed -n 's/.* http=\([0-9]*\).*/\1/p' "$work/service.txt")
  control=$(sed -n 's/.* control=\([0-9]*\).*/\1/p' "$work/service.txt")
  export ZEFO_SERVICE_URL="http://127.0.0.1:$http" ZEFO_ROUTER_URL="http://127.0.0.1:$http"
  export ZEFO_PUSH_CA_FILE=$(sed -n 's/.* ca=\(.*\)$/\1/p' "$work/service.txt")
}

stop_service() {
  kill "$service" && wait "$service" 2>/dev/null || true
}

# A virtual X server of its own, for the programs started after.
start_x_server() {
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>"$work/display.txt" 2>/dev/null &
  pids+=($!)
  wait_for 20 grep -q . "$work/display.txt" || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$work/display.txt")" QT_QPA_PLATFORM=xcb
}
