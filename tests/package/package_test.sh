#!/usr/bin/env bash
# The Debian package as a user gets it: made with CPack from the build
# folder, checked by Debian's validators, installed on this machine with
# apt-get, /usr/bin/zefo started under Xvfb against the reference service
# until its panel shows the follow list (and the service's newer version is
# left to the package manager), the desktop entry's command found, and
# removed again, the user's data folder as it was. Needs root (apt-get)
# and a build without the sanitizers (whose runtime a package does not
# carry); skipped otherwise.
#
#   package_test.sh BUILD_DIR [yes: a sanitizer build]
set -euo pipefail
build=$(realpath "${1:?usage: package_test.sh BUILD_DIR [yes]}")
if [ "${2:-no}" = yes ]; then
  echo "package test: a package is made from a build without the sanitizers; skipped"
  exit 77
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "package test: installing a package needs root; skipped"
  exit 77
fi

work=$(mktemp -d)
pids=()
installed=no  # by this test: only then is it removed on the way out
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ "$installed" = yes ]; then
    apt-get remove -y -qq zefo >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
test_name="package test"
source "$(dirname "$0")/../support/user_session.sh"

# Made and checked.
(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log") || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/out/zefo_*_amd64.deb)
dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/zefo.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/net.zefo.Zefo.metainfo.xml" || fail "appstreamcli"
lintian --fail-on error "$deb" 2>/dev/null || fail "lintian reports errors"
# Nothing runs at install or removal, so nothing touches a user's home.
dpkg-deb -e "$deb" "$work/control"
for script in preinst postinst prerm postrm; do
  [ ! -e "$work/control/$script" ] || fail "the package has a $script script"
done
grep -q '^Depends:.*libqt6widgets6' "$work/control/control" || fail "no dependencies computed from the binaries"

# Installed.
if dpkg-query -W -f='${Status}' zefo 2>/dev/null | grep -q "install ok installed"; then
  fail "zefo is installed on this machine already; not touching it"
fi
installed=yes
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt-get install failed"; }
[ -x /usr/bin/zefo ] || fail "no /usr/bin/zefo"

# A user's session: own folders, the reference service, an X server.
use_own_home
start_service --offer-version 99.0.0
start_x_server

# The installed client shows its panel with the service's list.
/usr/bin/zefo -debug 2>"$work/client.log" &
client=$!
pids+=($client)
wait_for 60 grep -q "the follow list is on screen" "$work/client.log" ||
  { tail -20 "$work/client.log"; fail "the installed client showed no follow list"; }
wait_for 10 xdotool search --name '^Zefo$' >/dev/null || fail "no panel window on the X server"
wait_for 30 grep -q "99.0.0 is offered; the system's package manager updates Zefo" "$work/client.log" ||
  fail "the offer of a newer version did not leave the update to the package manager"
# The desktop entry starts the same program: a second start asks the first
# to show itself and ends with 0.
command=$(sed -n 's/^Exec=//p' /usr/share/applications/zefo.desktop)
[ "$(command -v "$command")" = /usr/bin/zefo ] || fail "the desktop entry runs '$command'"
timeout 20 "$command" || fail "a second start from the desktop entry did not end with 0"
kill -TERM "$client"
wait "$client" 2>/dev/null || true

# Removed: the program goes, the user's data stays as it was.
snapshot() { (cd "$XDG_DATA_HOME" && find . -type f -exec sha256sum {} + | sort); }
snapshot >"$work/before.txt"
[ -s "$work/before.txt" ] || fail "the client wrote no data folder"
apt-get remove -y -qq zefo >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get remove failed"; }
installed=no
[ ! -e /usr/bin/zefo ] && [ ! -e /usr/lib/zefo ] || fail "files left after the removal"
snapshot >"$work/after.txt"
diff "$work/before.txt" "$work/after.txt" || fail "the removal changed the user's data folder"
echo "package test: $(basename "$deb") built, validated, installed, run and removed"
