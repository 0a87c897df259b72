#!/usr/bin/env bash
# Zefo's per-user bundle, made from a build folder:
#
#   make-bundle.sh BUILD_DIR [OUT_DIR]
#
# OUT_DIR (BUILD_DIR/bundle by default) gets zefo/, the relocatable bundle
# (bin/ with the programs and the web module beside lib/ with Zefo's shared
# libraries, found through $ORIGIN/../lib; share/ with the launcher's entry
# and the icon; the uninstall entry), and zefo-<version>-installer.run, the
# self-extracting installer of it (install.sh). Qt and the other libraries
# come from the system, as for the Debian package.
set -euo pipefail
build=$(realpath "${1:?usage: make-bundle.sh BUILD_DIR [OUT_DIR]}")
out=$(realpath -m "${2:-$build/bundle}")
here=$(cd "$(dirname "$0")" && pwd)
version=$(sed -n 's/^ZEFO_VERSION:STRING=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "make-bundle: $build is not a configured build folder" >&2; exit 1; }

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install "$build" --prefix "$stage" --strip >/dev/null
cmake --install "$build" --prefix "$stage" --strip --component bundle >/dev/null
archive="$stage/archive"
mkdir "$archive"
mv "$stage/lib/zefo" "$archive/zefo"
# The bundle updates itself; only the package leaves that to the package manager.
rm "$archive/zefo/bin/package-managed"
sed "s/@ZEFO_VERSION@/$version/" "$here/install.sh" >"$archive/install.sh"
chmod 755 "$archive/install.sh"

rm -rf "$out/zefo" "$out"/zefo-*-installer.run
mkdir -p "$out"
cp -a "$archive/zefo" "$out/zefo"
installer="$out/zefo-$version-installer.run"
makeself --quiet --nox11 --noprogress --sha256 --tar-quietly "$archive" "$installer" "Zefo $version" ./install.sh
echo "make-bundle: $out/zefo and $installer"
