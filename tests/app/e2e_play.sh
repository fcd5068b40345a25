#!/usr/bin/env bash
# End to end, as a person would: start the real program on a file under a
# real X server, see the test pattern playing in its window, close it with
# its Exit key, and find the settings file written beside the executable.
# Usage: e2e_play.sh ORLANVIEW FIXTURE   (runs itself under xvfb-run)
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi
. "$(dirname "$0")/e2e_common.sh"
e2e_prepare "$1"
e2e_start "$2"

# Playing means the picture moves in the picture area (the window minus the
# playlist panel on the right, above the control bar).
e2e_picture_moves || e2e_fail "the picture never moved"

# No window manager runs here: give the window the focus, then type as a person.
xdotool windowfocus --sync "$wid"
xdotool key alt+x
e2e_wait_exit "Alt+X"
size=$(stat -c %s "$work/vevuredu.dat" 2>/dev/null || echo missing)
[ "$size" = 7 ] || { echo "vevuredu.dat: $size"; exit 1; }
echo "played, closed, settings written"
