#!/usr/bin/env bash
# Installs what building, running and testing need, from Debian 12's packages.
# This is the only script that installs anything; run.sh and test.sh call it.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang-format
  # renders the skin pictures from their SVG sources (only when they change)
  librsvg2-bin
  # libraries the program links
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libqt6opengl6-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev libavfilter-dev
  # tests and benchmarks (binutils: readelf, for what the program links)
  libgtest-dev libgmock-dev libbenchmark-dev binutils
  ffmpeg xvfb xauth xdotool x11-utils imagemagick
  # https streams: the system's trusted authorities, and openssl to make a
  # test authority and a server certificate
  ca-certificates openssl
  # metadata rewriters whose files the FLV reader's tests read; flvmeta also
  # checks the repaired copies other players seek by
  yamdi flvmeta
  # a private session bus, its command-line client and playerctl (what media
  # keys go through) for the end-to-end test of the media-player interface
  dbus dbus-bin playerctl
  # a small window manager for the end-to-end tests of moving, sizing and full screen
  openbox
  # the desktop's association tools and checkers, and the Debian package
  xdg-utils libglib2.0-bin desktop-file-utils appstream shared-mime-info dpkg-dev
  # fuzzing the FLV reader (clang's libFuzzer runtime)
  clang-14 libclang-rt-14-dev
  # a private sound server with a null sink, and its recorder, for the tests
  # that play through a real sound device
  pulseaudio pulseaudio-utils
  # peers the benchmarks compare against
  mediainfo mpv hyperfine time bc
  # a small local web server in an end-to-end test, and an fsync in the converter's benchmark
  python3
  # profiling the player while it plays (perf record -g)
  linux-perf
  # Qt's platform plugins need these at run time
  libgl1 libegl1 libxkbcommon-x11-0 libxcb-cursor0 fonts-dejavu-core
  # the menus' CJK face: the smallest Debian font (one 5 MB file) that covers
  # the Simplified Chinese menu texts
  fonts-wqy-microhei
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
