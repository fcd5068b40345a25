#!/usr/bin/env bash
# End to end, under a real window manager: Ctrl+O picks a file in the real
# file dialog by its typed path (without its extension, which the dialog
# adds), it plays and the playlist is that one file; Ctrl+W keeps it under a
# name; after a restart the Favorites menu (Alt+A) opens it again. On the
# way the Open URL, Add to Favorites and Organize Favorites dialogs are shown
# (and saved as pictures when a directory is given).
# Usage: e2e_favorites.sh ORLANVIEW FIXTURE [SCREENSHOT_DIR]   (runs itself under xvfb-run)
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi
. "$(dirname "$0")/e2e_common.sh"
e2e_prepare "$1"
fixture=$2
shots=${3:-}
# A copy under a name of its own, so the typed path is this test's.
cp "$fixture" "$work/clip.flv"

e2e_start_wm

# Waits for a visible window of the program other than the main one whose
# name matches $1 to be the active one, so keys typed next reach it, and
# leaves it in $dlg.
wait_dialog() {
  dlg=""
  for _ in $(seq 100); do
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      [ "$w" = "$wid" ] && continue
      if xdotool getwindowname "$w" 2>/dev/null | grep -q "$1"; then
        dlg=$w
        break
      fi
    done
    [ -n "$dlg" ] && [ "$(xdotool getactivewindow 2>/dev/null)" = "$dlg" ] && return 0
    sleep 0.1
  done
  [ -n "$dlg" ] || e2e_fail "no dialog named '$1' appeared"
  e2e_fail "the dialog named '$1' never became the active window"
}
# Waits until no window of the program but the main one is shown.
wait_closed() {
  for _ in $(seq 100); do
    local others=0
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      [ "$w" = "$wid" ] || others=$((others + 1))
    done
    [ "$others" = 0 ] && return 0
    sleep 0.1
  done
  e2e_fail "a dialog stayed open"
}
shot() { # name: the whole screen, with the dialog on it
  sleep 0.5
  import -window root "$work/$1.png"
  [ -n "$shots" ] && cp "$work/$1.png" "$shots/$1.png"
  return 0
}
entries() { grep -c '<Profile ' "$1" 2>/dev/null || echo 0; }
quit() {
  xdotool windowactivate --sync "$wid" 2>/dev/null || true
  xdotool key alt+x
  e2e_wait_exit "Alt+X"
}

e2e_start
xdotool windowactivate --sync "$wid"

# 1. Open File through the real dialog, the path typed without ".flv".
xdotool key ctrl+o
wait_dialog 'Open FLV File'
xdotool type --delay 20 "$work/clip"
xdotool key Return
wait_closed
e2e_picture_moves || e2e_fail "the chosen file does not play"
[ "$(entries "$work/PlayList.xml")" = 1 ] || e2e_fail "PlayList.xml: $(cat "$work/PlayList.xml" 2>&1)"
grep -q "filename=\"$work/clip.flv\"" "$work/PlayList.xml" || e2e_fail "the playlist is not the file"
grep -q "filename=\"$work/clip.flv\"" "$work/History.xml" || e2e_fail "the history lacks the file"
echo "Ctrl+O opened $work/clip.flv; it plays and is the playlist's one row"

# 2. The Open URL dialog, shown and cancelled.
xdotool windowactivate --sync "$wid"
xdotool key ctrl+u
wait_dialog 'orlanview'
# The focus starts on Cancel (OK is disabled); Tab goes on to the box.
xdotool key Tab
xdotool type --delay 20 "http://127.0.0.1:9/live.flv"
shot e2e_open_url
xdotool key Escape
wait_closed

# 3. Add to Favorites under a name of our own.
xdotool windowactivate --sync "$wid"
xdotool key ctrl+w
wait_dialog 'Add to Favorites'
shot e2e_add_favorites
xdotool key ctrl+a
xdotool type --delay 20 "My clip"
xdotool key Return
wait_closed
# The file is written once the dialog has closed.
has_favorite() { grep -q 'title="My clip"' "$work/Favorites.xml" 2>/dev/null; }
for _ in $(seq 50); do has_favorite && break; sleep 0.1; done
has_favorite || e2e_fail "Favorites.xml: $(cat "$work/Favorites.xml" 2>&1)"
echo "Ctrl+W kept it as \"My clip\""

# 4. Organize Favorites, shown with its row selected, and cancelled.
xdotool key ctrl+n
wait_dialog 'Organize  Favorites'
xdotool key ctrl+a
shot e2e_organize_favorites
xdotool key Escape
wait_closed
quit

# 5. After a restart the Favorites menu opens it: Alt+A, then its last item.
e2e_start
xdotool windowactivate --sync "$wid"
e2e_picture_moves && e2e_fail "the restarted window plays before anything was chosen"
xdotool key alt+a
sleep 0.7
shot e2e_favorites_menu
xdotool key Up Return
e2e_picture_moves || e2e_fail "the favorite does not play"
echo "after a restart Alt+A opened \"My clip\""
quit
