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

# The picture area: the window minus the playlist panel on the right, and
# above the control bar. Playing means the picture moves there: two
# screenshots apart differ in many pixels, while the idle picture or a
# still frame stays the same.
crop="$((WIDTH - 136))x$((HEIGHT - 60))+0+0"
moving=""
for _ in $(seq 50); do
  import -window "$wid" -crop "$crop" +repage "$work/a.png" 2>/dev/null || true
  sleep 0.2
  import -window "$wid" -crop "$crop" +repage "$work/b.png" 2>/dev/null || true
  diff=$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 || true)
  if [ "${diff%%.*}" -gt 500 ] 2>/dev/null; then
    moving=yes
    break
  fi
done
[ -n "$moving" ] || e2e_fail "the picture never moved (changed pixels: ${diff:-none})"

# No window manager runs here: give the window the focus, then type as a person.
xdotool windowfocus --sync "$wid"
xdotool key alt+x
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "the window did not close on Alt+X"
  exit 1
fi
wait "$pid" || e2e_fail "exit status $?"
pid=""
size=$(stat -c %s "$work/vevuredu.dat" 2>/dev/null || echo missing)
[ "$size" = 7 ] || { echo "vevuredu.dat: $size"; exit 1; }
echo "played, closed, settings written"
