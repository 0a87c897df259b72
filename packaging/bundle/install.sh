#!/usr/bin/env bash
# The installer of Zefo's per-user bundle, run from the self-extracting file
# in the folder it was unpacked into (which holds this script and the new
# bundle in zefo/):
#
#   zefo-<version>-installer.run [/verysilent] [/update] [/dir=FOLDER]
#
# FOLDER is where Zefo is installed (by default ~/.local/lib/zefo), or the
# bin folder of such an install, which is what a running client names when
# it updates itself. /update waits for the clients running from FOLDER to
# end first and starts the new one after. /verysilent prints nothing; every
# step goes to the log "installer.log" in the user's Zefo data folder either
# way.
#
# The new version is copied beside the old and the two are exchanged in one
# step, so a crash leaves one whole version in place. The user's data folder
# is never touched. Exit code: 0 installed, 1 nothing changed.
set -uo pipefail

version="@ZEFO_VERSION@"
here=$(pwd)
silent=no update=no dir=""
for arg in "$@"; do
  case "$arg" in
  /verysilent) silent=yes ;;
  /update) update=yes ;;
  /dir=*) dir=${arg#/dir=} ;;
  *) ;;  # the installer's other switches do not apply here
  esac
done

data_home=${XDG_DATA_HOME:-$HOME/.local/share}
log_file="$data_home/Zefo/installer.log"
mkdir -p "$(dirname "$log_file")" 2>/dev/null
log() {
  printf '%s %s\n' "$(date '+%Y-%m-%d %H:%M:%S')" "$*" >>"$log_file" 2>/dev/null
  [ "$silent" = yes ] || printf '%s\n' "$*"
}
fail() {
  log "Zefo $version was not installed: $*"
  [ "$silent" = no ] || printf 'Zefo installer: %s\n' "$*" >&2
  exit 1
}

# The install folder: a client names its bin folder.
[ -n "$dir" ] || dir="$HOME/.local/lib/zefo"
dir=${dir%/}
case "$dir" in
/*) ;;
*) dir="$PWD/$dir" ;;
esac
if [ "$(basename "$dir")" = bin ] && [ -x "$dir/zefo" ]; then dir=$(dirname "$dir"); fi
[ -n "$dir" ] && [ "$dir" != / ] || fail "no folder to install into"
if [ -e "$dir" ] && [ ! -x "$dir/bin/zefo" ]; then
  fail "$dir exists and is not a Zefo install; choose another folder with /dir="
fi
log "installing Zefo $version into $dir (update: $update)"

# True while a process runs a program of the install.
running() {
  local pid
  for pid in /proc/[0-9]*; do
    case "$(readlink "$pid/exe" 2>/dev/null)" in "$dir"/*) return 0 ;; esac
  done
  return 1
}
if [ -e "$dir" ]; then
  if [ "$update" = yes ]; then
    # The client starts the installer and then quits; its web windows'
    # process follows it.
    wait_s=${ZEFO_INSTALLER_WAIT_S:-60}
    until=$((SECONDS + wait_s))
    while running; do
      [ $SECONDS -lt $until ] || fail "Zefo still runs from $dir after ${wait_s} s"
      sleep 0.2
    done
  elif running; then
    fail "Zefo is running from $dir; quit it first"
  fi
fi

# Copied beside the old version (the same file system), then exchanged.
parent=$(dirname "$dir")
mkdir -p "$parent" || fail "$parent cannot be made"
fresh=$(mktemp -d "$parent/.zefo-$version.XXXXXX") || fail "no room beside $dir"
cleanup() { rm -rf "$fresh"; }
trap cleanup EXIT
cp -a "$here/zefo/." "$fresh/" || fail "the new version could not be copied to $parent"
chmod 755 "$fresh"
"$fresh/bin/zefo-folder-swap" "$fresh" "$dir" 2>>"$log_file" || fail "the new version could not take the old one's place"
# $fresh now holds the old version (or nothing), removed on the way out.
log "Zefo $version is in $dir"

# The launcher's entry: the package's, naming this install's program and
# icon (the autostart entry, which the client keeps itself, names the same
# program). In Exec the path is quoted as the desktop entry format asks.
apps="$data_home/applications"
mkdir -p "$apps"
entry="$apps/zefo.desktop"
exec_path=$(printf '%s' "$dir/bin/zefo" | sed 's/[\\"`$]/\\&/g; s/\\/\\\\/g; s/%/%%/g')
icon_path="$dir/share/icons/hicolor/scalable/apps/zefo.svg"
while IFS= read -r line; do
  case "$line" in
  Exec=*) printf 'Exec="%s"\n' "$exec_path" ;;
  Icon=*) printf 'Icon=%s\n' "$icon_path" ;;
  *) printf '%s\n' "$line" ;;
  esac
done <"$here/zefo/share/applications/zefo.desktop" >"$entry.new"
mv -f "$entry.new" "$entry" || log "the launcher's entry $entry could not be written"

if [ "$update" = yes ]; then
  log "starting Zefo $version"
  setsid "$dir/bin/zefo" </dev/null >/dev/null 2>&1 &
else
  log "start Zefo from the applications menu or with $dir/bin/zefo; $dir/uninstall removes it"
fi
exit 0
