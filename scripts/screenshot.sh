#!/usr/bin/env bash
# Takes a screenshot of the running panel under Xvfb against the reference
# service, in fresh temporary folders, and writes docs/screenshot.png; then of
# the detail window and its play panel (docs/screenshot-detail.png and
# docs/screenshot-play.png), the library, the login window and, logged in, the
# account window (docs/screenshot-library.png, -login.png, -account.png).
set -euo pipefail
build_dir=${1:-build}
out=${2:-docs/screenshot.png}
bin="$build_dir/bin"
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

mkdir -p "$work"/{data,config,runtime,svc} "$(dirname "$out")"
chmod 700 "$work/runtime"
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"

"$bin/zefo-refservice" --http-port 0 --push-port 0 --control-port 0 --data "$work/svc" >"$work/ready" 2>"$work/svc.log" &
for _ in $(seq 1 100); do grep -q ready "$work/ready" 2>/dev/null && break; sleep 0.1; done
http=$(sed -n 's/.*http=\([0-9]*\).*/\1/p' "$work/ready")
export ZEFO_SERVICE_URL="http://127.0.0.1:$http" ZEFO_ROUTER_URL="http://127.0.0.1:$http"
export ZEFO_FORUM_URL="http://127.0.0.1:$http/forum" ZEFO_HOME_URL="http://127.0.0.1:$http/"
export ZEFO_PUSH_CA_FILE=$(sed -n 's/.*ca=\([^ ]*\).*/\1/p' "$work/ready")

width=1280
height=800
panel_left=$((width - 292 - 25))
# The panel; then its first show opened (a click on its name) in the detail
# window; then that show's first episode played in the play panel.
xvfb-run -a -s "-screen 0 ${width}x${height}x24" bash -c '
  set -e
  "$0/zefo" &
  sleep 6
  import -window root "$1/screen.png"
  xdotool mousemove $(($2 + 72)) 183 click 1
  sleep 6
  import -window root "$1/detail.png"
  # The detail window is centred; (54, 333) in it is an episode label of the
  # first column, whether the show is numbered or dated.
  xdotool mousemove $(((1280 - 1000) / 2 + 54)) $(((800 - 667) / 2 + 333)) click 1
  sleep 8
  import -window root "$1/play.png"
  # The library, from the panel'"'"'s "资源库" tab; it opens over the detail window.
  xdotool mousemove $(($2 + 246)) 147 click 1
  sleep 6
  import -window root "$1/library.png"
  # Login: a click on the avatar, then QQ; the first button of the service'"'"'s
  # page logs in with the bound test account.
  xdotool mousemove $(($2 + 54)) 57 click 1
  sleep 3
  import -window root "$1/login.png"
  xdotool mousemove $(((1280 - 656) / 2 + 455)) $(((800 - 503) / 2 + 230)) click 1
  sleep 4
  xdotool mousemove $(((1280 - 656) / 2 + 188)) $(((800 - 503) / 2 + 173)) click 1
  sleep 9
  # The account window, from the menu under the profile name.
  xdotool mousemove $(($2 + 100)) 57 click 1
  sleep 1
  xdotool mousemove $(($2 + 120)) 82 click 1
  sleep 4
  import -window root "$1/account.png"
  kill %1' "$bin" "$work" "$panel_left"
# The panel sits 25 px from the right edge of the work area.
convert "$work/screen.png" -crop "$((292 + 16))x$((631 + 8))+$((panel_left - 8))+0" +repage "$out"
detail_crop="1000x667+$(((width - 1000) / 2))+$(((height - 667) / 2))"
convert "$work/detail.png" -crop "$detail_crop" +repage "${out%.png}-detail.png"
convert "$work/play.png" -crop "$detail_crop" +repage "${out%.png}-play.png"
convert "$work/library.png" -crop "820x635+$(((width - 820) / 2))+$(((height - 635) / 2))" +repage \
  "${out%.png}-library.png"
convert "$work/login.png" -crop "656x503+$(((width - 656) / 2))+$(((height - 503) / 2))" +repage \
  "${out%.png}-login.png"
convert "$work/account.png" -crop "311x271+$(((width - 311) / 2))+$(((height - 271) / 2))" +repage \
  "${out%.png}-account.png"
echo "screenshots: $out and ${out%.png}-{detail,play,library,login,account}.png"
