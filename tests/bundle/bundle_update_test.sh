#!/usr/bin/env bash
# The per-user bundle updating itself, with the real programs: version A
# (this build) installed by its installer into a folder of a temporary
# home, the reference service offering version B (the same tree built
# again with a later version) with its installer and digest, "立即更新"
# pressed on the update window, A ending, and B started by the installer
# from the same folder, the user's data untouched. A damaged installer
# changes nothing: one whose digest the service gets wrong is not started,
# one cut off refuses to unpack. Last, the bundle's uninstaller removes it. Needs a build without the sanitizers
# (whose runtime a bundle does not carry); skipped otherwise.
#
#   bundle_update_test.sh BUILD_DIR [yes: a sanitizer build]
set -euo pipefail
build=$(realpath "${1:?usage: bundle_update_test.sh BUILD_DIR [yes]}")
if [ "${2:-no}" = yes ]; then
  echo "bundle test: a bundle is made from a build without the sanitizers; skipped"
  exit 77
fi
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

# A path with blanks and Chinese in it, as a user's may be.
work=$(mktemp -d "${TMPDIR:-/tmp}/zefo 更新.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  # The client the installer started is no child of this script.
  for pid in $(bundle_processes); do kill "$pid" 2>/dev/null || true; done
  [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
test_name="bundle test"
source "$(dirname "$0")/../support/user_session.sh"

version_a=$(sed -n 's/^ZEFO_VERSION:STRING=//p' "$build/CMakeCache.txt")
version_b="${version_a%.*}.$((${version_a##*.} + 1))"

# Version A from this build; version B from the same tree in a build folder
# of its own, kept between runs (and compiled through the same cache).
bash "$source_dir/packaging/bundle/make-bundle.sh" "$build" "$work/a" >/dev/null
build_b="$build/bundle-test-$version_b"
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
cmake -S "$source_dir" -B "$build_b" -G Ninja -DCMAKE_BUILD_TYPE="$(cache CMAKE_BUILD_TYPE)" \
  -DZEFO_WERROR="$(cache ZEFO_WERROR)" -DZEFO_VERSION="$version_b" -DZEFO_BUILD_TESTS=OFF \
  -DZEFO_BUILD_BENCH=OFF >"$work/build-b.log" 2>&1 || { cat "$work/build-b.log"; fail "version B: configure failed"; }
cmake --build "$build_b" --target zefo zefo-web zefo-uninstall-probe zefo-folder-swap zefo-package-files \
  >>"$work/build-b.log" 2>&1 || { tail -30 "$work/build-b.log"; fail "version B: build failed"; }
bash "$source_dir/packaging/bundle/make-bundle.sh" "$build_b" "$work/b" >/dev/null
installer_a="$work/a/zefo-$version_a-installer.run"
installer_b="$work/b/zefo-$version_b-installer.run"

# A user's session: own folders, an X server.
use_own_home
# The first report to the service (with the client's version) after 3 s.
export ZEFO_DELAY_SCALE=0.05
start_x_server
root="$HOME/应用 程序/zefo"
data="$XDG_DATA_HOME/Zefo"
bundle_processes() {
  local pid exe
  for pid in /proc/[0-9]*; do
    exe=$(readlink "$pid/exe" 2>/dev/null) || continue
    case "$exe" in "$root"/*) echo "${pid#/proc/}" ;; esac
  done
}
# The version of every client that told the service so.
versions_seen() {
  curl -s "http://127.0.0.1:$control/requests" | grep -o 'softVersion=[0-9.]*' | sort -u || true
}
# The user's identity and settings and the cache files; what the panel
# keeps changing (the counts seen, where the panel was left at its last
# quit) is left out.
snapshot() {
  sed -n '/^\[\(UserInfo\|Settings\)\]/,/^$/p' "$data/config.ini" | grep -v -E '^(Height|PanelLeft|PanelTop)='
  (cd "$data" && find . -name '*.db' | sort)
}
press_install() {  # "立即更新" on the update window
  local window
  window=$(xdotool search --name '^Zefo更新$' | head -n1)
  [ -n "$window" ] || return 1
  xdotool mousemove --window "$window" 172 218 click 1 2>/dev/null
}

# Installed: the bundle, its launcher's entry naming it.
"$installer_a" /verysilent "/dir=$root" || fail "version A did not install"
[ -x "$root/bin/zefo" ] && [ -x "$root/uninstall" ] || fail "version A's bundle is incomplete"
[ ! -e "$root/bin/package-managed" ] || fail "the bundle says a package manager updates it"
grep -qF "Exec=\"$root/bin/zefo\"" "$XDG_DATA_HOME/applications/zefo.desktop" ||
  fail "the launcher's entry does not start the bundle: $(grep ^Exec "$XDG_DATA_HOME/applications/zefo.desktop")"
desktop-file-validate "$XDG_DATA_HOME/applications/zefo.desktop" || fail "desktop-file-validate"

# 1. A damaged installer is not started: the service's digest is wrong.
start_service --offer-version "$version_b" --installer "$installer_b"
curl -s -X POST "http://127.0.0.1:$control/version" -H 'Content-Type: application/json' \
  -d "{\"versionNumber\":\"$version_b\",\"downloadUrl\":\"/download/ZefoSetup.exe\",\"description\":\"B\",\"minSupportVersion\":\"1.0.0\",\"sha256\":\"$(printf '0%.0s' $(seq 64))\"}" >/dev/null
"$root/bin/zefo" -debug 2>"$work/client-a1.log" &
client=$!
pids+=($client)
wait_for 60 grep -q "the follow list is on screen" "$work/client-a1.log" ||
  { tail -20 "$work/client-a1.log"; fail "version A showed no follow list"; }
wait_for 30 grep -q "$version_b is offered" "$work/client-a1.log" || fail "version A was not offered $version_b"
wait_for 10 press_install || fail "no update window to press"
wait_for 60 grep -q "the installer is not started" "$work/client-a1.log" ||
  { tail -20 "$work/client-a1.log"; fail "an installer with the wrong digest was not refused"; }
kill -0 "$client" 2>/dev/null || fail "version A ended after refusing the installer"
[ ! -e "$data/Zefo升级安装.exe" ] || fail "the refused installer was kept"
kill -TERM "$client"
wait "$client" 2>/dev/null || true
snapshot >"$work/data-before.txt"
stop_service

# 2. A cut-off installer refuses to unpack and changes nothing.
head -c "$(($(stat -c %s "$installer_b") - 4096))" "$installer_b" >"$work/cut.run"
chmod +x "$work/cut.run"
if "$work/cut.run" /verysilent /update "/dir=$root/bin/" >"$work/cut.log" 2>&1; then
  fail "a cut-off installer reported success"
fi
cmp -s "$root/bin/zefo" "$work/a/zefo/bin/zefo" || fail "a cut-off installer changed the bundle"

# 3. The update: A downloads B's installer, checks and starts it, and ends;
# the installer waits for it, puts B in A's place and starts it.
start_service --offer-version "$version_b" --installer "$installer_b"
"$root/bin/zefo" -debug 2>"$work/client-a2.log" &
client=$!
pids+=($client)
wait_for 60 grep -q "$version_b is offered" "$work/client-a2.log" ||
  { tail -20 "$work/client-a2.log"; fail "version A was not offered $version_b"; }
wait_for 10 press_install || fail "no update window to press"
wait_for 120 bash -c "! kill -0 $client 2>/dev/null" ||
  { tail -20 "$work/client-a2.log"; fail "version A did not end for the update"; }
grep -q "RunInstaller: " "$work/client-a2.log" || fail "version A did not start the installer"
wait_for 60 grep -q "starting Zefo $version_b" "$data/installer.log" ||
  { cat "$data/installer.log"; fail "the installer did not start version B"; }
cmp -s "$root/bin/zefo" "$work/b/zefo/bin/zefo" || fail "the bundle is not version B's"
wait_for 30 bundle_processes >/dev/null || fail "version B is not running from $root"
wait_for 60 bash -c "curl -s http://127.0.0.1:$control/requests | grep -q softVersion=$version_b" ||
  { versions_seen; fail "version B never told the service its version"; }
snapshot >"$work/data-after.txt"
diff "$work/data-before.txt" "$work/data-after.txt" || fail "the update changed the user's data"
# Only the bundle itself and the launcher's entry: no copies left beside it.
leftovers=$(find "$(dirname "$root")" -mindepth 1 -maxdepth 1 ! -name zefo)
[ -z "$leftovers" ] || fail "the installer left $leftovers"

# 4. The bundle's own uninstaller: the survey's "继续卸载" removes the bundle
# and its launcher's entry, and keeps the user's data.
for pid in $(bundle_processes); do kill -TERM "$pid"; done
none_running() { [ -z "$(bundle_processes)" ]; }
wait_for 30 none_running || fail "version B did not end"
"$root/uninstall" >"$work/uninstall.log" 2>&1 &
uninstaller=$!
pids+=($uninstaller)
press_continue() {
  local window
  window=$(xdotool search --name '^卸载Zefo$' | head -n1)
  [ -n "$window" ] || return 1
  xdotool mousemove --window "$window" 293 326 click 1 2>/dev/null
}
wait_for 30 press_continue || { cat "$work/uninstall.log"; fail "no uninstall survey to press"; }
wait "$uninstaller" || { cat "$work/uninstall.log"; fail "the uninstaller did not end with 0"; }
[ ! -e "$root" ] || fail "the uninstaller left $root"
[ ! -e "$XDG_DATA_HOME/applications/zefo.desktop" ] || fail "the uninstaller left the launcher's entry"
[ -f "$data/config.ini" ] || fail "the uninstaller took the user's data"
echo "bundle test: $version_a installed, a damaged installer refused, updated to $version_b by itself, uninstalled"
