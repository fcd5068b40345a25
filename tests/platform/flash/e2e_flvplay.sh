#!/usr/bin/env bash
# The player control in a real window under a real X server: the demo player
# plays a file to its end, shows every picture at the size asked for, and
# quits on the end report.
# Usage: e2e_flvplay.sh FLVPLAY FIXTURE [PICTURES...]   (runs itself under xvfb-run)
# Each further FIXTURE PICTURES pair after the first file: another file and
# the exact number of pictures it holds.
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi
unset QT_QPA_PLATFORM
play() {
  out=$(timeout 60 "$flvplay" --no-audio --quit-at-end --stats --size 320x240 "$1" 2>&1) || {
    echo "flvplay failed on $1: $out"
    exit 1
  }
  echo "$out"
}
flvplay=$1
play "$2"
# A 3-second clip at 25 pictures a second, each scaled once to the window's picture area.
echo "$out" | grep -Eq 'flvplay: (6[0-9]|7[0-9]) pictures, last 320x240' || exit 1
shift 2
while [ $# -ge 2 ]; do
  play "$1"
  echo "$out" | grep -Eq "flvplay: $2 pictures, last 320x240" || {
    echo "expected $2 pictures from $1"
    exit 1
  }
  shift 2
done
