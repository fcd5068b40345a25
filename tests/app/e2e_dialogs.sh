#!/usr/bin/env bash
# End to end, under a real window manager: the skinned dialogs (Add to
# Favorites, Organize Favorites, Keyboard Shortcuts, Open URL) open centred
# over the main window and follow a drag on their free surface without a
# jump; the information window keeps its keys (F does not reach the main
# window, Escape hides it); an address typed at once into Open URL is the
# one opened; a long failure fits the picture; a double click on the logo's
# menu zone ends the program.
# Usage: e2e_dialogs.sh ORLANVIEW FLV [SCREENSHOT_DIR]   (runs itself under xvfb-run)
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi
. "$(dirname "$0")/e2e_common.sh"
e2e_prepare "$1"
shots=${3:-}
shot() { [ -z "$shots" ] || import -window root "$shots/$1.png" 2>/dev/null || true; }

# An HTTP server that answers 404 to everything, on a port of its own.
python3 -c '
import http.server, sys
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self): self.send_error(404)
    def log_message(self, *a): pass
s = http.server.HTTPServer(("127.0.0.1", 0), H)
open(sys.argv[1], "w").write(str(s.server_address[1]))
s.serve_forever()' "$work/port" &
server=$!
trap 'kill $server 2>/dev/null || true; e2e_cleanup' EXIT
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")

e2e_start_wm
e2e_start "$2"
geometry() { eval "$(xdotool getwindowgeometry --shell "$wid")"; }
front() { xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid"; }
front
geometry
x0=$X y0=$Y

near() { [ $(($1 - $2)) -le "${3:-2}" ] && [ $(($2 - $1)) -le "${3:-2}" ]; }

# dialog_of W H: waits for a shown window of the program of that size and
# sets $dlg and its geometry DX DY DWIDTH DHEIGHT.
dialog_of() {
  local w
  for _ in $(seq 50); do
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true); do
      [ "$w" = "$wid" ] && continue
      eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null | sed 's/^/D/')" || continue
      if [ "${DWIDTH:-0}" -eq "$1" ] && [ "${DHEIGHT:-0}" -eq "$2" ]; then
        dlg=$w
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}
dialog_geometry() { eval "$(xdotool getwindowgeometry --shell "$dlg" | sed 's/^/D/')"; }
gone() {
  for _ in $(seq 50); do
    xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -qx "$dlg" || return 0
    sleep 0.1
  done
  return 1
}

# Centred over the main window, its frame included (the window is frameless).
centred() {
  near $((DX + DWIDTH / 2)) $((x0 + 565 / 2)) && near $((DY + DHEIGHT / 2)) $((y0 + 423 / 2))
}

drag() { # from x y by dx dy, in screen coordinates, as a hand moves
  local i
  xdotool mousemove "$1" "$2"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.2
  for i in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $(($1 + $3 * i / 8)) $(($2 + $4 * i / 8))
    sleep 0.05
  done
  sleep 0.2
  xdotool mouseup 1
  sleep 0.3
}

# check_dialog NAME W H: the dialog is centred, and a drag of (+100, +40) on
# its caption band moves it by that much.
check_dialog() {
  dialog_of "$2" "$3" || {
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true); do
      xdotool getwindowgeometry "$w"
    done
    e2e_fail "$1: no ${2}x${3} dialog"
  }
  centred || e2e_fail "$1 at $DX,$DY: not centred over the window at $x0,$y0"
  echo "$1 opened centred at $DX,$DY"
  shot "e2e_dialogs_$4"
  local ax=$DX ay=$DY
  drag $((DX + 200)) $((DY + 20)) 100 40
  local ok=""
  for _ in $(seq 30); do
    dialog_geometry
    if near "$DX" $((ax + 100)) 3 && near "$DY" $((ay + 40)) 3; then ok=1; break; fi
    sleep 0.1
  done
  [ -n "$ok" ] || e2e_fail "$1: dragged by (100, 40) from $ax,$ay it is at $DX,$DY"
  echo "$1 followed the drag to $DX,$DY"
  xdotool key Escape
  gone || e2e_fail "$1: Escape left it open"
  front
}

# 1. The information window keeps its keys.
xdotool key alt+v
sleep 0.5
xdotool key i
dialog_of 225 252 || e2e_fail "FLV Info: no information window"
info=$dlg
shot e2e_dialogs_info
xdotool key f
sleep 1
geometry
[ "$WIDTH" -eq 565 ] && [ "$HEIGHT" -eq 423 ] || e2e_fail "F in the information window changed the main window: ${WIDTH}x${HEIGHT}"
xdotool key Escape
gone || e2e_fail "Escape did not hide the information window"
echo "the information window took F and hid on Escape"
front

# 2. The skinned dialogs.
xdotool key ctrl+w
check_dialog "Add to Favorites" 386 138 add
xdotool key ctrl+n
check_dialog "Organize Favorites" 391 364 organize
xdotool key alt+h
sleep 0.5
xdotool key k
check_dialog "Keyboard Shortcuts" 430 424 keys
xdotool key ctrl+u
check_dialog "Open URL" 390 155 url

# 3. An address typed at once goes in the box; Enter opens it.
url="http://127.0.0.1:$port/archive/2009/lectures/physics/introduction-to-quantum-mechanics-part-one.flv"
xdotool key ctrl+u
dialog_of 390 155 || e2e_fail "Open URL: no dialog the second time"
xdotool type --delay 10 "$url"
xdotool key Return
gone || e2e_fail "Open URL: Enter left the dialog open"
found=""
for _ in $(seq 100); do
  grep -qF "open failed: $url" "$work/log" && { found=1; break; }
  sleep 0.1
done
[ -n "$found" ] || e2e_fail "the typed address was not opened"
echo "the typed address was opened and failed as it should"
sleep 0.5
shot e2e_dialogs_failure_line

front

# 4. A double click on the logo's menu zone ends the program.
geometry
xdotool mousemove $((X + 15)) $((Y + 15))
sleep 0.3
xdotool click --repeat 2 --delay 100 1
for _ in $(seq 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && e2e_fail "the double click on the logo left the program running"
wait "$pid" || true
pid=""
echo "a double click on the logo closed the window"
