#!/usr/bin/env bash
# Builds the Debian package from the build tree, unpacks it into a scratch
# root and checks what a user would get: the files in their places, the
# dependencies found by dpkg-shlibdeps, valid desktop files and a program
# that starts and tells its version.
# Usage: package_test.sh BUILD_DIR VERSION SOURCE_DIR
set -euo pipefail
build=$1 version=$2 source=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  exit 1
fi
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "no single package in ${debs[*]}" >&2; exit 1; }
deb=${debs[0]}

fail() { echo "package: $*" >&2; exit 1; }
[ "$(dpkg-deb -f "$deb" Package)" = orlanview ] || fail "wrong package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# FFmpeg's libraries are opened at run time, so no link tells dpkg-shlibdeps
# of them: each must be named all the same.
for lib in libc6 libqt6widgets6 libavformat59 libavcodec59 libavutil57 libswscale6 \
           libswresample4 libavfilter8; do
  grep -q "\b$lib\b" <<<"$depends" || fail "$lib is missing from the dependencies"
done

root="$scratch/root"
dpkg -x "$deb" "$root"
for f in usr/bin/orlanview usr/share/applications/orlanview.desktop \
         usr/share/metainfo/org.orlanview.OrlanView.metainfo.xml; do
  [ -f "$root/$f" ] || fail "$f is not installed"
done
[ -x "$root/usr/bin/orlanview" ] || fail "the program is not executable"
# The icons come with the art; every one of them lands in the hicolor theme.
if [ -d "$source/assets/icons/hicolor" ]; then
  while IFS= read -r icon; do
    rel=${icon#"$source/assets/icons/"}
    [ -f "$root/usr/share/icons/$rel" ] || fail "icon $rel is not installed"
  done < <(find "$source/assets/icons/hicolor" -name 'orlanview.png' -o -name 'orlanview.svg')
fi

desktop-file-validate "$root/usr/share/applications/orlanview.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.orlanview.OrlanView.metainfo.xml"

# No display and a bare environment: --version answers before the window.
out=$(env -i PATH=/usr/bin:/bin LD_LIBRARY_PATH="$root/usr/lib:$root/usr/lib/x86_64-linux-gnu" \
  "$root/usr/bin/orlanview" --version)
[ "$out" = "orlanview $version" ] || fail "--version printed '$out'"
echo "package ok: $(basename "$deb")"
