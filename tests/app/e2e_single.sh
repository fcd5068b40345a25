#!/usr/bin/env bash
# End to end: the parameters are counted as given (a Qt option among them
# makes two, so nothing opens), and a second start hands its file to the
# copy already running, which plays it, while the second one ends at once.
# Usage: e2e_single.sh ORLANVIEW FIXTURE   (runs itself under xvfb-run)
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi
. "$(dirname "$0")/e2e_common.sh"
e2e_prepare "$1"
export QT_LOGGING_RULES="ov.app.debug=true"
e2e_start -reverse "$2"
grep -q 'command-line media: ""' "$work/log" || e2e_fail "two parameters still opened a file"

# The second copy must end by itself, having handed the file over.
start=$(date +%s)
if ! timeout 20 "$work/orlanview" "$2" >"$work/second.log" 2>&1; then
  cat "$work/second.log"
  e2e_fail "the second start did not end by itself"
fi
grep -q "handed over to the running copy" "$work/second.log" ||
  { cat "$work/second.log"; e2e_fail "the second start opened a window of its own"; }
[ $(($(date +%s) - start)) -lt 15 ] || e2e_fail "the hand-over took too long"
[ "$(xdotool search --onlyvisible --name '(^| - )orlanview$' | wc -l)" -eq 1 ] ||
  e2e_fail "a second window appeared"
e2e_picture_moves || e2e_fail "the running copy did not play the handed-over file"

# A termination signal (a logout, kill) ends it as closing the window does:
# the settings are written and it exits normally.
rm -f "$work/vevuredu.dat"
kill -TERM "$pid"
e2e_wait_exit "SIGTERM"
[ -s "$work/vevuredu.dat" ] || e2e_fail "after SIGTERM the settings file was not written"
echo "ok"
