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

# The picture area: the window minus the playlist panel on the right.
seen=""
for _ in $(seq 60); do
  import -window "$wid" "$work/shot.png" 2>/dev/null || true
  if [ -f "$work/shot.png" ]; then
    # testsrc2 is colourful and busy: a high deviation of the saturation
    # channel in the middle of the player area, where black or a flat idle
    # picture gives almost none.
    crop="$((WIDTH / 3))x$((HEIGHT / 3))+$((WIDTH / 6))+$((HEIGHT / 4))"
    dev=$(convert "$work/shot.png" -crop "$crop" -colorspace HSL -channel G -separate \
      -format "%[fx:standard_deviation*1000]" info: 2>/dev/null || echo 0)
    if [ "${dev%.*}" -gt 100 ]; then
      seen=yes
      break
    fi
  fi
  sleep 0.1
done
[ -n "$seen" ] || e2e_fail "the test pattern never showed (deviation ${dev:-none})"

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
