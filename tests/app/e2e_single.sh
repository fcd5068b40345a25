#!/usr/bin/env bash
# End to end: the parameters are counted as given (a Qt option among them
# makes two, so nothing opens), and a second start hands its file to the
# copy already running, which plays it, while the second one ends at once.
# Four starts at once (a file manager opening four files) give one running
# copy, round after round.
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

# The second copy must end by itself, having handed the file over; it names
# the file relative to its own folder, which the running copy does not share.
start=$(date +%s)
if ! (cd "$(dirname "$2")" && timeout 40 "$work/orlanview" "$(basename "$2")") >"$work/second.log" 2>&1; then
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

# A lock that cannot be had at all (something planted under its name): the
# start says why in its message box and on stderr, and does not run.
rm -f "$work/orlanview.lock"
mkfifo "$work/orlanview.lock"
"$work/orlanview" "$2" >"$work/nolock.log" 2>&1 &
nolock=$!
box=""
for _ in $(seq 100); do
  box=$(xdotool search --onlyvisible --name '^orlanview$' 2>/dev/null | head -n1 || true)
  [ -n "$box" ] && break
  kill -0 "$nolock" 2>/dev/null || break
  sleep 0.1
done
[ -n "$box" ] || { cat "$work/nolock.log"; e2e_fail "no message box when the lock cannot be had"; }
xdotool key --window "$box" Return 2>/dev/null || true
for _ in $(seq 50); do kill -0 "$nolock" 2>/dev/null || break; xdotool key --window "$box" Return 2>/dev/null || true; sleep 0.1; done
status=0
wait "$nolock" || status=$?
[ "$status" -eq 1 ] || { cat "$work/nolock.log"; e2e_fail "without the lock the start exited with $status"; }
grep -q "orlanview.lock is not a regular file" "$work/nolock.log" ||
  { cat "$work/nolock.log"; e2e_fail "the start did not say why it cannot lock its files"; }
rm -f "$work/orlanview.lock"

# Four at once: one takes the data directory's lock, the others hand over.
starts=()
end_starts() {
  for p in "${starts[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  starts=()
}
trap 'end_starts; e2e_cleanup' EXIT
alive() {
  local n=0
  for p in "${starts[@]}"; do kill -0 "$p" 2>/dev/null && n=$((n + 1)); done
  echo "$n"
}
for round in $(seq 20); do
  starts=()
  for i in 1 2 3 4; do
    "$work/orlanview" "$2" >"$work/four-$i.log" 2>&1 &
    starts+=("$!")
  done
  # The three that do not own the files end by themselves; the owner stays.
  for _ in $(seq 600); do
    [ "$(alive)" -le 1 ] && break
    sleep 0.1
  done
  running=$(alive)
  [ "$running" -eq 1 ] || {
    cat "$work"/four-*.log
    e2e_fail "round $round: $running copies are running"
  }
  handed=$(grep -l "handed over to the running copy" "$work"/four-*.log | wc -l)
  [ "$handed" -eq 3 ] || {
    cat "$work"/four-*.log
    e2e_fail "round $round: $handed starts handed over instead of 3"
  }
  owner=""
  for p in "${starts[@]}"; do
    if kill -0 "$p" 2>/dev/null; then owner=$p; else wait "$p" ||
      e2e_fail "round $round: a start that handed over did not exit with 0"; fi
  done
  # Its window shows, and it is the only one.
  for _ in $(seq 100); do
    [ "$(xdotool search --onlyvisible --name '(^| - )orlanview$' 2>/dev/null | wc -l)" -ge 1 ] && break
    sleep 0.1
  done
  [ "$(xdotool search --onlyvisible --name '(^| - )orlanview$' | wc -l)" -eq 1 ] ||
    e2e_fail "round $round: not exactly one window"
  kill -TERM "$owner"
  wait "$owner" || e2e_fail "round $round: the owner did not end normally"
  starts=()
done
echo "ok"
