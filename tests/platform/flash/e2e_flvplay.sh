#!/usr/bin/env bash
# The player control in a real window under a real X server: the demo player
# plays a file to its end, shows every picture at the size asked for, and
# quits on the end report.
# Usage: e2e_flvplay.sh FLVPLAY FIXTURE   (runs itself under xvfb-run)
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi
unset QT_QPA_PLATFORM
out=$(timeout 60 "$1" --no-audio --quit-at-end --stats --size 320x240 "$2" 2>&1) || {
  echo "flvplay failed: $out"
  exit 1
}
echo "$out"
# A 3-second clip at 25 pictures a second, each scaled once to the window's picture area.
echo "$out" | grep -Eq 'flvplay: (6[0-9]|7[0-9]) pictures, last 320x240' || exit 1
