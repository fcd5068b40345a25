#!/usr/bin/env bash
# End to end, under a real X server with a window manager: the keys belong to
# the picture. A program started idle beside a playlist of two rows plays a
# file handed over by a second start, and Ctrl+D doubles the view instead of
# deleting a row; after a click into the playlist, a command from the View
# menu gives the keys back to the picture. Original Size shows a 640 x 360
# clip at exactly that size above the 37-pixel control bar.
# Usage: e2e_focus.sh ORLANVIEW   (runs itself under xvfb-run)
# With OV_E2E_SHOTS set to a directory, the screenshots are kept there.
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi
. "$(dirname "$0")/e2e_common.sh"
e2e_prepare "$1"
e2e_start_wm

# Green clips, 640 x 360: green in a screenshot is the picture.
for c in a b c; do
  ffmpeg -hide_banner -loglevel error -nostdin -y \
    -f lavfi -i "color=c=0x20c020:size=640x360:rate=25:duration=60" \
    -c:v flv -b:v 200k -f flv "$work/$c.flv"
done
cat >"$work/PlayList.xml" <<XML
<?xml version="1.0"?>
<ProfileSettings MaxID="1"><Profile ID="0" filename="$work/a.flv" title="a.flv"/><Profile ID="1" filename="$work/b.flv" title="b.flv"/></ProfileSettings>
XML
rows() { grep -o '<Profile ' "$work/PlayList.xml" 2>/dev/null | wc -l; }
shot() { # shot NAME: a screenshot of the window
  import -window "$wid" "$work/$1.png" 2>/dev/null
  [ -z "${OV_E2E_SHOTS:-}" ] || cp "$work/$1.png" "$OV_E2E_SHOTS/$1.png"
}
# The share of the picture's green in a region (WxH+X+Y) of a screenshot, in thousandths.
green() {
  convert "$work/$1.png" -crop "$2" +repage -fuzz 20% -fill black +opaque "rgb(30,190,30)" \
    -fill white -opaque "rgb(30,190,30)" -colorspace gray -format "%[fx:round(mean*1000)]" info:
}
size_is() { # size_is WIDTH HEIGHT: polls for the window's size
  for _ in $(seq 50); do
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    [ "$WIDTH" = "$1" ] && [ "$HEIGHT" = "$2" ] && return 0
    sleep 0.1
  done
  return 1
}

e2e_start
xdotool windowmove "$wid" 20 20
"$work/orlanview" "$work/c.flv" >"$work/second.log" 2>&1 || e2e_fail "the second start failed"
for _ in $(seq 100); do
  xdotool getwindowname "$wid" | grep -q '^c.flv - ' && break
  sleep 0.1
done
xdotool getwindowname "$wid" | grep -q '^c.flv - ' || e2e_fail "the handed-over file did not open"

# 640 x 1.414 = 904.96, 360 x 1.414 = 509.04; the frame, the panel, the menu
# bar and the control bar around them.
xdotool windowactivate --sync "$wid"
xdotool key ctrl+d
size_is $((905 + 10 + 136)) $((509 + 148)) || e2e_fail "Ctrl+D did not double the view: ${WIDTH}x$HEIGHT"
[ "$(rows)" = 2 ] || e2e_fail "Ctrl+D took a row of the playlist: $(cat "$work/PlayList.xml")"

# A click into the playlist takes the keys there; Original Size from the View
# menu gives them back, and the picture is the clip's own size.
# X delivers the click before the key that follows it.
xdotool mousemove --window "$wid" $((WIDTH - 5 - 68)) $((38 + 26 + 12)) click 1
windows=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)
xdotool key alt+v
for _ in $(seq 50); do
  [ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)" -gt "$windows" ] && break
  sleep 0.1
done
xdotool key g
size_is $((640 + 10 + 136)) $((360 + 148)) || e2e_fail "Original Size gave ${WIDTH}x$HEIGHT"
for _ in $(seq 50); do
  shot original
  inside=$(green original "640x360+5+64")
  bar=$(green original "640x37+5+$((64 + 360))")
  [ "$inside" -gt 990 ] && [ "$bar" -lt 10 ] && break
done
[ "$inside" -gt 990 ] || e2e_fail "the 640 x 360 picture area is only $inside/1000 picture"
[ "$bar" -lt 10 ] || e2e_fail "the control bar's strip shows the picture ($bar/1000)"
xdotool key ctrl+d
size_is $((905 + 10 + 136)) $((509 + 148)) || e2e_fail "after the menu, Ctrl+D gave ${WIDTH}x$HEIGHT"
[ "$(rows)" = 2 ] || e2e_fail "after the menu, Ctrl+D took a row: $(cat "$work/PlayList.xml")"
echo "the keys stayed with the picture; Original Size showed 640 x 360 above the bar"
