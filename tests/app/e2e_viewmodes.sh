#!/usr/bin/env bash
# End to end, under a real X server with a window manager: Alt+Enter on a
# playing file makes the picture cover the whole screen (no frame, no menu
# bar, no playlist) and Escape brings the window back where it was; a double
# click of the picture enters full screen too and F leaves it; dragging the
# playlist panel's size bar widens it up to a third of the window, the toggle
# button in the menu bar closes and opens the panel, and each size command
# gives its size with the window's left and top kept.
# Usage: e2e_viewmodes.sh ORLANVIEW   (runs itself under xvfb-run)
# With OV_E2E_SHOTS set to a directory, the screenshots are kept there.
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  # 16:9, as the clip is: full screen, the picture fills the screen exactly.
  exec xvfb-run -a -s "-screen 0 1280x720x24" "$0" "$@"
fi
. "$(dirname "$0")/e2e_common.sh"
e2e_prepare "$1"
SW=1280
SH=720

e2e_start_wm

# A green clip with a red square moving across it: green anywhere on the
# screen is the picture, and the square shows that it plays.
ffmpeg -hide_banner -loglevel error -y \
  -f lavfi -i "color=c=0x20c020:size=640x360:rate=25:duration=60" \
  -f lavfi -i "color=c=red:size=40x40:rate=25:duration=60" \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=60" \
  -filter_complex "[0][1]overlay=x='mod(t*160,600)':y=150" -c:a libmp3lame "$work/green.flv"

shot() { # shot NAME [WINDOW]: a screenshot of the window, or of the whole screen
  import -window "${2:-root}" "$work/$1.png" 2>/dev/null
  [ -z "${OV_E2E_SHOTS:-}" ] || cp "$work/$1.png" "$OV_E2E_SHOTS/$1.png"
}
# The share of the picture's green in a region (WxH+X+Y) of a screenshot.
green() {
  convert "$work/$1.png" -crop "$2" +repage -fuzz 20% -fill black +opaque "rgb(30,190,30)" \
    -fill white -opaque "rgb(30,190,30)" -colorspace gray -format "%[fx:round(mean*1000)]" info:
}
geometry() { xdotool getwindowgeometry --shell "$wid" | grep -E '^(X|Y|WIDTH|HEIGHT)=' | tr '\n' ' '; }
# wait_full WHAT: after WHAT the window covers the screen.
wait_full() {
  for _ in $(seq 50); do
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    [ "$X" = 0 ] && [ "$Y" = 0 ] && [ "$WIDTH" = "$SW" ] && [ "$HEIGHT" = "$SH" ] && return 0
    sleep 0.1
  done
  e2e_fail "$1: the window is at $(geometry), not over the screen"
}
# wait_back WHAT: after WHAT the window is back where it was ($before).
wait_back() {
  for _ in $(seq 50); do
    [ "$(geometry)" = "$before" ] && return 0
    sleep 0.1
  done
  e2e_fail "$1: the window is at $(geometry), was $before"
}

e2e_start "$work/green.flv"
moving=""
for _ in $(seq 50); do
  shot a "$wid"
  sleep 0.2
  shot b "$wid"
  diff=$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 || true)
  if [ "${diff%%.*}" -gt 200 ] 2>/dev/null; then
    moving=yes
    break
  fi
done
[ -n "$moving" ] || e2e_fail "the picture never moved (changed pixels: ${diff:-none})"
before=$(geometry)
shot windowed
windowed=$(green windowed "${SW}x${SH}+0+0")
# The window is far smaller than the screen: most of the screen is not the picture.
[ "$windowed" -lt 500 ] || e2e_fail "windowed, the picture already covers $windowed/1000 of the screen"

xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid"
xdotool key alt+Return
wait_full "Alt+Enter"
# The control bar lies over the bottom of the picture for its first seconds;
# above it, every edge of the screen is picture: no caption band, no menu
# bar, no frame and no playlist panel. The window has its full size before
# the picture is drawn at it: the screen is looked at until it shows that.
above=$((SH - 40))
covered() {
  shot fullscreen
  for region in "${SW}x70+0+0" "160x${above}+$((SW - 160))+0" "10x${above}+0+0" "${SW}x${above}+0+0"; do
    g=$(green fullscreen "$region")
    [ "$g" -ge 990 ] || return 1
  done
}
picture=""
for _ in $(seq 50); do
  covered && picture=yes && break
  sleep 0.1
done
[ -n "$picture" ] || e2e_fail "full screen: only $g/1000 of $region is the picture"

xdotool key Escape
wait_back "Escape"
eval "$(xdotool getwindowgeometry --shell "$wid")"
e2e_picture_moves || e2e_fail "after Escape the picture does not play in the window"
shot restored

# A double click of the picture enters full screen as well, and F leaves it.
xdotool mousemove --window "$wid" 200 150 click --repeat 2 --delay 100 1
wait_full "double click"
xdotool key f
wait_back "F"

# The panel's left edge: the first column of the size bar's light border on
# a row of the video area below the menu bar.
eval "$(xdotool getwindowgeometry --shell "$wid")"
row=90
edge() {
  shot panel "$wid"
  convert "$work/panel.png" -crop "${WIDTH}x1+0+$row" +repage txt:- |
    grep -m1 -i '#E8FAFF' | cut -d, -f1 || true
}
# The edge once it settles at the expected column (a busy machine paints late).
edge_at() {
  local e=""
  for _ in $(seq 50); do
    e=$(edge)
    [ "$e" = "$1" ] && break
    sleep 0.1
  done
  echo "$e"
}
# Back from full screen the window is painted at its size again: the edge
# is where two looks in a row find it.
e0=""
for _ in $(seq 50); do
  e=$(edge)
  [ -n "$e" ] && [ "$e" = "$e0" ] && break
  e0=$e
  sleep 0.1
done
[ -n "$e0" ] || e2e_fail "no size bar found on row $row"
drag() { # drag DX: press on the bar, move in steps, release
  xdotool mousemove --window "$wid" $((e0 + 3)) $row mousedown 1
  local step=$(($1 / 5))
  for _ in 1 2 3 4 5; do
    xdotool mousemove_relative -- "$step" 0
    sleep 0.05
  done
  xdotool mouseup 1
}
drag -30
e1=$(edge_at $((e0 - 30)))
[ "$e1" = $((e0 - 30)) ] || e2e_fail "dragging the bar 30 to the left moved the edge from $e0 to $e1"
e0=$e1
drag -400
e2=$(edge_at $((WIDTH - 5 - WIDTH / 3)))
panel=$((WIDTH - 5 - e2))
[ "$panel" = $((WIDTH / 3)) ] || e2e_fail "dragged far left the panel is $panel wide, not $((WIDTH / 3))"
shot dragged "$wid"

# The toggle button in the menu bar, just left of the panel's edge, closes
# the panel down to its bar, and the other one on the same spot opens it.
xdotool mousemove --window "$wid" $((e2 - 16)) 50 click 1
collapsed=$(edge_at $((WIDTH - 5 - 6)))
[ "$collapsed" = $((WIDTH - 5 - 6)) ] || e2e_fail "the toggle left the panel's edge at $collapsed"
shot collapsed "$wid"
xdotool mousemove --window "$wid" $((collapsed - 16)) 50 click 1
opened=$(edge_at "$e2")
[ "$opened" = "$e2" ] || e2e_fail "the toggle opened the panel's edge at $opened, not $e2"

# The size commands: the clip is 640 x 360, the frame 10 across and 148
# down with the menu bar and the control bar, and the panel counts with its
# width. The window
# keeps its left and top. It starts near the screen's corner, where even the
# double size fits: the window manager would push a window the screen cannot
# hold back onto it.
x0=20
y0=20
xdotool windowmove "$wid" $x0 $y0
for _ in $(seq 50); do
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  [ "$X" = "$x0" ] && [ "$Y" = "$y0" ] && break
  sleep 0.1
done
size() { # size KEYS WIDTH HEIGHT
  xdotool key "$1"
  for _ in $(seq 50); do
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    [ "$WIDTH" = "$2" ] && [ "$HEIGHT" = "$3" ] && [ "$X" = "$x0" ] && [ "$Y" = "$y0" ] && return 0
    sleep 0.1
  done
  e2e_fail "$1: the window is at $(geometry), not ${2}x$3 at $x0,$y0"
}
size ctrl+d $((905 + 10 + panel)) $((509 + 148)) # 640 x 1.414 = 904.96, 360 x 1.414 = 509.04
shot double "$wid"
size ctrl+g $((640 + 10 + panel)) $((360 + 148))
size ctrl+i 550 400
# Narrower than three times the panel: the panel's next resize holds it to a third.
panel=$((550 / 3))
narrow=$(edge_at $((550 - 5 - panel)))
[ "$narrow" = $((550 - 5 - panel)) ] || e2e_fail "at 550 wide the panel's edge is at $narrow"

# Narrowed only in width, the window holds a wide panel to a third as well,
# so its toggle button stays clear of the menu bar's buttons.
size ctrl+d $((905 + 10 + panel)) $((509 + 148))
e0=$(edge_at $((WIDTH - 5 - panel)))
drag -400
wide=$(edge_at $((WIDTH - 5 - WIDTH / 3)))
[ "$wide" = $((WIDTH - 5 - WIDTH / 3)) ] || e2e_fail "at $WIDTH wide the panel's edge is at $wide"
tall=$HEIGHT
xdotool windowsize "$wid" 550 "$tall"
for _ in $(seq 50); do
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  [ "$WIDTH" = 550 ] && [ "$HEIGHT" = "$tall" ] && break
  sleep 0.1
done
[ "$WIDTH" = 550 ] && [ "$HEIGHT" = "$tall" ] || e2e_fail "the window did not narrow: $(geometry)"
narrow=$(edge_at $((550 - 5 - panel)))
shot narrowed "$wid"
[ "$narrow" = $((550 - 5 - panel)) ] || e2e_fail "narrowed in width only, the panel's edge is at $narrow"
# The Help button, the last of the menu bar, ends at 5 + 223 + 38.
[ $((narrow - 32)) -ge $((5 + 223 + 38)) ] || e2e_fail "the toggle at $((narrow - 32)) covers a menu button"

xdotool key alt+x
e2e_wait_exit "Alt+X"
saved=$(od -An -tu4 -N4 "$work/vevuredu.dat" | tr -d ' ')
[ "$saved" = "$panel" ] || e2e_fail "the settings file keeps width $saved, the panel was $panel"
echo "full screen covered the screen, Escape restored $before, the panel stopped at $panel"
