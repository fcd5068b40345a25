#!/usr/bin/env bash
# End to end: two clips in the playlist; a double click plays the first, and
# when it ends the second starts on its own. The clips are flat red and flat
# blue, so a screenshot tells which one is on.
# Usage: e2e_playlist.sh ORLANVIEW   (runs itself under xvfb-run)
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi
. "$(dirname "$0")/e2e_common.sh"
e2e_prepare "$1"
for c in red blue; do
  ffmpeg -hide_banner -loglevel error -nostdin -f lavfi -i "color=c=$c:size=320x240:rate=25:duration=2" \
    -c:v flv -b:v 100k -f flv "$work/$c.flv"
done
cat >"$work/PlayList.xml" <<XML
<?xml version="1.0"?>
<ProfileSettings MaxID="1"><Profile ID="0" filename="$work/red.flv" title="red.flv"/><Profile ID="1" filename="$work/blue.flv" title="blue.flv"/></ProfileSettings>
XML
e2e_start

# The colour in the middle of the player area, as "r g b".
centre() {
  import -window "$wid" "$work/shot.png" 2>/dev/null || { echo "0 0 0"; return; }
  convert "$work/shot.png" -crop "1x1+$(((WIDTH - 136) / 2))+$((HEIGHT / 2 - 20))" \
    -format "%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]" info: 2>/dev/null || echo "0 0 0"
}
waitfor() { # name, then a test on r g b
  local name=$1 r g b
  shift
  for _ in $(seq 150); do
    read -r r g b < <(centre; echo) || true
    if "$@" "$r" "$g" "$b"; then return 0; fi
    sleep 0.1
  done
  e2e_fail "never saw $name (last: $r $g $b)"
}
isred() { [ "$1" -gt 180 ] && [ "$2" -lt 80 ] && [ "$3" -lt 80 ]; }
isblue() { [ "$1" -lt 80 ] && [ "$2" -lt 80 ] && [ "$3" -gt 180 ]; }

# Double click on the first row of the playlist, on the right, inside the
# frame's side strip (5) and below the caption band (38) and the menu bar (26).
xdotool mousemove --window "$wid" $((WIDTH - 5 - 68)) $((38 + 26 + 12))
xdotool click --repeat 2 --delay 60 1
waitfor red isred
waitfor blue isblue
echo "the second entry followed the first"
