#!/usr/bin/env bash
# Takes a screenshot of the running panel under Xvfb against the reference
# service, in fresh temporary folders, and writes docs/screenshot.png; then of
# the detail window and its play panel (docs/screenshot-detail.png and
# docs/screenshot-play.png), the library, the login window and, logged in, the
# account window (docs/screenshot-library.png, -login.png, -account.png); the
# search panel finding 红楼梦 by "hlm" (-search.png), and the pop-ups of five
# updates, a fulfilled wish and a recommendation (-popups.png).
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
control=$(sed -n 's/.*control=\([0-9]*\).*/\1/p' "$work/ready")
export ZEFO_SERVICE_URL="http://127.0.0.1:$http" ZEFO_ROUTER_URL="http://127.0.0.1:$http"
export ZEFO_FORUM_URL="http://127.0.0.1:$http/forum" ZEFO_HOME_URL="http://127.0.0.1:$http/"
export ZEFO_PUSH_CA_FILE=$(sed -n 's/.*ca=\([^ ]*\).*/\1/p' "$work/ready")

width=1280
height=800
panel_left=$((width - 292 - 25))
# The panel; then its first show opened (a click on its name) in the detail
# window; then that show's first episode played in the play panel; the
# library; the login window; and, logged in, the account window.
xvfb-run -a -s "-screen 0 ${width}x${height}x24" bash -c '
  set -e
  work=$1 panel=$2 control=$3
  # A call of the service'"'"'s control interface.
  ctl() { curl -s -X POST "http://127.0.0.1:$control$1" -d "$2" >/dev/null; }
  # A click at (x, y) of a window of size w x h centred on the screen.
  centred_click() { xdotool mousemove $(((1280 - $1) / 2 + $3)) $(((800 - $2) / 2 + $4)) click 1; }
  shot() { import -window root "$work/$1.png"; }
  "$0/zefo" &
  sleep 6
  shot screen
  # The search bar; "hlm" finds 红楼梦.
  xdotool mousemove $((panel + 100)) 113 click 1
  sleep 1
  xdotool type --delay 150 hlm
  sleep 1
  shot search
  xdotool key Escape
  sleep 1
  xdotool mousemove $((panel + 72)) 183 click 1
  sleep 6
  shot detail
  # (54, 333) is an episode label of the first column, numbered or dated.
  centred_click 1000 667 54 333
  sleep 8
  shot play
  # The panel'"'"'s "资源库" tab; the library opens over the detail window.
  xdotool mousemove $((panel + 246)) 147 click 1
  sleep 6
  shot library
  # The avatar, then QQ; the first button of the service'"'"'s page logs in
  # with the bound test account.
  xdotool mousemove $((panel + 54)) 57 click 1
  sleep 3
  shot login
  centred_click 656 503 455 230
  sleep 4
  centred_click 656 503 188 173
  sleep 9
  # The account window, from the menu under the profile name.
  xdotool mousemove $((panel + 100)) 57 click 1
  sleep 1
  xdotool mousemove $((panel + 120)) 82 click 1
  sleep 4
  shot account
  # News for five followed shows, a recommendation and a fulfilled wish.
  for rid in 10001 10004 10003 10006 10012; do
    ctl /news "{\"rid\":\"$rid\",\"count\":1,\"push\":true}"
  done
  ctl /push "{\"user\":\"zefo_qq_demo\",\"kind\":\"RecommendList\",\"rids\":[\"10030\"]}"
  ctl /push "{\"user\":\"zefo_qq_demo\",\"kind\":\"WishList\",\"rids\":[\"10031\"]}"
  sleep 5
  shot popups
  kill %1' "$bin" "$work" "$panel_left" "$control"
# The panel sits 25 px from the right edge of the work area.
convert "$work/screen.png" -crop "$((292 + 16))x$((631 + 8))+$((panel_left - 8))+0" +repage "$out"
# The window of size $2 x $3, centred, from screen $1 into "<out>-$1.png".
crop_centred() {
  convert "$work/$1.png" -crop "$2x$3+$(((width - $2) / 2))+$(((height - $3) / 2))" +repage "${out%.png}-$1.png"
}
crop_centred detail 1000 667
crop_centred play 1000 667
# The library opened at the first start as the beginner's guide: centred in
# the room left of the panel, so that the panel never covers it.
convert "$work/library.png" -crop "820x635+$(((panel_left - 820) / 2))+$(((height - 635) / 2))" +repage \
  "${out%.png}-library.png"
crop_centred login 656 503
crop_centred account 311 271
convert "$work/search.png" -crop "$((292 + 16))x$((631 + 8))+$((panel_left - 8))+0" +repage "${out%.png}-search.png"
# The pop-ups stand at the bottom of the screen, left of the panel, which
# reaches down into their corner.
convert "$work/popups.png" -crop "305x$height+$((panel_left - 305))+0" +repage "${out%.png}-popups.png"
echo "screenshots: $out and ${out%.png}-{search,detail,play,library,login,account,popups}.png"
