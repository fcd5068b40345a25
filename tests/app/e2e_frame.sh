#!/usr/bin/env bash
# End to end, under a real window manager: the skinned frame moves the window
# by its caption, sizes it by its corner down to the minimum size and no
# further, Alt+F drops the File menu under its button, and the close button
# ends the program.
# Usage: e2e_frame.sh ORLANVIEW [SCREENSHOT_DIR]   (runs itself under xvfb-run)
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi
. "$(dirname "$0")/e2e_common.sh"
e2e_prepare "$1"
shots=${2:-}

# The window manager first: moving and sizing a frameless window is its job.
e2e_start_wm

e2e_start
geometry() { eval "$(xdotool getwindowgeometry --shell "$wid")"; }
# Waits until the window's geometry satisfies a test on X Y WIDTH HEIGHT.
settle() {
  for _ in $(seq 50); do
    geometry
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}
drag() { # from x y, to x y, in screen coordinates
  xdotool mousemove "$1" "$2"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.2
  # In steps, as a hand moves: the window manager follows the pointer from
  # where it is when the drag starts, two pixels from the press.
  local i dx=1 dy=1
  [ "$3" -lt "$1" ] && dx=-1
  [ "$4" -lt "$2" ] && dy=-1
  xdotool mousemove $(($1 + dx)) $(($2 + dy))
  sleep 0.05
  for i in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $(($1 + ($3 - $1) * i / 8)) $(($2 + ($4 - $2) * i / 8))
    sleep 0.05
  done
  sleep 0.2
  xdotool mouseup 1
  sleep 0.3
}

xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid"
geometry
[ "$WIDTH" -eq 565 ] && [ "$HEIGHT" -eq 423 ] || e2e_fail "window is ${WIDTH}x${HEIGHT}, not 565x423"
x0=$X
y0=$Y

# 1. The caption band (right of the logo, left of the buttons) moves the window.
drag $((x0 + 300)) $((y0 + 20)) $((x0 + 300 + 120)) $((y0 + 20 + 70))
# Within the two pixels the drag starts after.
near() { [ $(($1 - $2)) -le 2 ] && [ $(($2 - $1)) -le 2 ]; }
moved() { near "$X" $((x0 + 120)) && near "$Y" $((y0 + 70)); }
settle moved || e2e_fail "caption drag: window at $X,$Y, expected $((x0 + 120)),$((y0 + 70))"
echo "caption drag moved the window to $X,$Y"
[ "$WIDTH" -eq 565 ] && [ "$HEIGHT" -eq 423 ] || e2e_fail "the move sized the window: ${WIDTH}x${HEIGHT}"

# 2. The bottom-right corner sizes it: larger, then far too small.
x1=$X
y1=$Y
drag $((x1 + 563)) $((y1 + 421)) $((x1 + 563 + 80)) $((y1 + 421 + 50))
grown() { near "$WIDTH" 645 && near "$HEIGHT" 473; }
settle grown || e2e_fail "corner drag out: ${WIDTH}x${HEIGHT}, expected 645x473"
[ "$X" -eq "$x1" ] && [ "$Y" -eq "$y1" ] || e2e_fail "sizing moved the window to $X,$Y"
echo "corner drag sized the window to ${WIDTH}x${HEIGHT}"
drag $((x1 + WIDTH - 2)) $((y1 + HEIGHT - 2)) $((x1 + 200)) $((y1 + 150))
least() { [ "$WIDTH" -eq 550 ] && [ "$HEIGHT" -eq 400 ]; }
settle least || e2e_fail "corner drag in: ${WIDTH}x${HEIGHT}, expected the minimum 550x400"
echo "corner drag stopped at ${WIDTH}x${HEIGHT}"
# Back to the designed size for the rest.
drag $((x1 + 548)) $((y1 + 398)) $((x1 + 563)) $((y1 + 423))
designed() { near "$WIDTH" 565 && near "$HEIGHT" 425; }
settle designed || e2e_fail "corner drag back: ${WIDTH}x${HEIGHT}, expected about 565x425"

# The caption's double click maximises, and again restores.
w1=$WIDTH h1=$HEIGHT
dblclick_caption() {
  xdotool mousemove $((X + 300)) $((Y + 20))
  sleep 0.2
  xdotool click --repeat 2 --delay 80 1
}
dblclick_caption
full() { [ "$WIDTH" -eq 1280 ] && [ "$HEIGHT" -eq 800 ]; }
settle full || e2e_fail "caption double click: ${WIDTH}x${HEIGHT}, expected maximised 1280x800"
echo "caption double click maximised the window"
sleep 0.5
dblclick_caption
restored() { [ "$WIDTH" -eq "$w1" ] && [ "$HEIGHT" -eq "$h1" ]; }
settle restored || e2e_fail "second double click: ${WIDTH}x${HEIGHT}, expected ${w1}x${h1} again"
echo "a second double click restored it to ${WIDTH}x${HEIGHT} at $X,$Y"

# 3. Alt+F drops the File menu one pixel under the File button's left edge:
# the button is at (10, 4) on the menu bar, which lies inside the frame at
# (5, 38); 18 high.
xdotool mousemove $((X + WIDTH / 2)) $((Y + 250))
xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid"
sleep 0.3
import -window root "$work/before.png"
xdotool key alt+f
menu=""
for _ in $(seq 50); do
  # Qt's popup is a top-level window of its own; find a new one whose corner
  # stands where the menu should drop.
  menu=$(xwininfo -root -children 2>/dev/null |
    awk -v x=$((X + 15)) -v y=$((Y + 61)) '$0 ~ /\+[0-9]+\+[0-9]+ *$/ {
      n = split($NF, g, "+"); if (g[n-1] == x && g[n] == y) { print $1; exit } }')
  [ -n "$menu" ] && break
  sleep 0.1
done
[ -n "$menu" ] || {
  xwininfo -root -children | sed -n 1,40p
  e2e_fail "Alt+F: no menu at $((X + 15)),$((Y + 61))"
}
# The menu shows there: the pixels under the button change once it is drawn.
drawn=""
for _ in $(seq 50); do
  import -window root "$work/menu.png"
  changed=$(compare -metric AE -extract "80x40+$((X + 16))+$((Y + 63))" \
    "$work/before.png" "$work/menu.png" null: 2>&1 || true)
  [ "${changed%%.*}" -gt 400 ] 2>/dev/null && drawn=yes && break
  sleep 0.1
done
[ -n "$shots" ] && cp "$work/menu.png" "$shots/e2e_frame_menu.png"
[ -n "$drawn" ] || e2e_fail "Alt+F: nothing drawn under the button ($changed)"
echo "Alt+F dropped the File menu at $((X + 15)),$((Y + 61))"
xdotool key Escape
sleep 0.3
[ -n "$shots" ] && import -window "$wid" "$shots/e2e_frame_window.png"

# 4. The close button (19 x 19, 6 from the right edge, top 10) ends the program.
xdotool mousemove $((X + WIDTH - 6 - 10)) $((Y + 10 + 9))
sleep 0.2
xdotool click 1
e2e_wait_exit "the close button"
[ -f "$work/vevuredu.dat" ] || e2e_fail "no settings file written on close"
echo "the close button ended the program"
