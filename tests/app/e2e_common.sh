# Shared by the end-to-end scripts: sourced after `set -euo pipefail`.
# e2e_prepare EXE: a fresh directory $work holding a copy of the program (it
# keeps its files beside itself). e2e_start ARGS...: starts the copy there and
# waits for its window, leaving $pid, $wid and its geometry ($WIDTH, $HEIGHT).

e2e_prepare() {
  work=$(mktemp -d)
  pid=""
  wm=""
  trap e2e_cleanup EXIT
  cp "$1" "$work/orlanview"
  unset QT_QPA_PLATFORM
}

# Ends the program (politely first), the window manager if one was started,
# and removes the directory.
e2e_cleanup() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  if [ -n "$wm" ]; then kill "$wm" 2>/dev/null || true; fi
  rm -rf "$work" || true
}

# e2e_start_wm: a window manager (openbox), for what is its job: moving,
# sizing, full screen, focus. Returns once it has taken the screen.
e2e_start_wm() {
  openbox --sm-disable >"$work/wm.log" 2>&1 &
  wm=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  e2e_fail "no window manager"
}

# The X server must answer before a program is started on it: a Qt program
# that cannot connect aborts at once.
e2e_wait_for_server() {
  for _ in $(seq 100); do
    xdpyinfo >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "the X server at ${DISPLAY:-?} does not answer"
  exit 1
}

e2e_start() {
  local tries=2
  while :; do
    e2e_wait_for_server
    "$work/orlanview" "$@" >"$work/log" 2>&1 &
    pid=$!
    wid=""
    for _ in $(seq 100); do
      wid=$(xdotool search --onlyvisible --name '(^| - )orlanview$' 2>/dev/null | head -n1 || true)
      [ -n "$wid" ] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    [ -n "$wid" ] && break
    # Once in many runs on a loaded machine the program found no X server
    # to connect to although the server had said it was ready; a second
    # start tells that apart from a program that cannot show its window.
    tries=$((tries - 1))
    if [ "$tries" -gt 0 ] && ! kill -0 "$pid" 2>/dev/null &&
      grep -q 'could not connect to display' "$work/log"; then
      echo "no X connection at the first start; starting again"
      sleep 1
      continue
    fi
    e2e_fail "no window appeared"
  done
  eval "$(xdotool getwindowgeometry --shell "$wid")"
}

e2e_fail() {
  echo "$1"
  cat "$work/log"
  exit 1
}

# e2e_wait_exit WHAT: after WHAT (a close, a quit, a signal) the program ends
# within some 10 s with status 0; $pid is forgotten once it has.
e2e_wait_exit() {
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && e2e_fail "$1 did not end the program"
  local rc=0
  wait "$pid" || rc=$?
  pid=""
  [ "$rc" -eq 0 ] || e2e_fail "after $1 the program ended with status $rc"
}

# e2e_picture_change: how many pixels of the picture area (left of the
# playlist, above the control bar) differ between two screenshots 0.2 s apart.
e2e_picture_change() {
  local crop="$((WIDTH - 136))x$((HEIGHT - 60))+0+0" diff
  import -window "$wid" -crop "$crop" +repage "$work/a.png" 2>/dev/null || true
  sleep 0.2
  import -window "$wid" -crop "$crop" +repage "$work/b.png" 2>/dev/null || true
  diff=$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 || true)
  diff=${diff%%.*}
  [ "$diff" -ge 0 ] 2>/dev/null && echo "$diff" || echo -1
}

# e2e_picture_moves: true once two screenshots of the picture area, apart in
# time, differ in many pixels (the idle picture or a still frame never does);
# false when they have not after some 10 s.
e2e_picture_moves() {
  for _ in $(seq 50); do
    [ "$(e2e_picture_change)" -gt 500 ] && return 0
  done
  return 1
}

# e2e_picture_still: true once the picture area has stayed the same over
# three pairs of screenshots in a row (what fades, such as the on-screen
# text, has gone by then); false when it still changes after some 10 s.
e2e_picture_still() {
  local same=0
  for _ in $(seq 50); do
    if [ "$(e2e_picture_change)" -eq 0 ]; then
      same=$((same + 1))
      [ "$same" -ge 3 ] && return 0
    else
      same=0
    fi
  done
  return 1
}
