#!/usr/bin/env bash
# Times the real start of the program with a large "PlayList.xml": wall time
# and peak memory (VmHWM) of a headless start (offscreen) that quits as soon as
# its window is built, the playlist read and shown, and its event loop runs.
#
#   bench/lists/playlist_start.sh BUILD_DIR [ENTRIES...]     (default: 200000 1000000)
#
# BUILD_DIR holds bin/orlanview (cmake --build BUILD_DIR --target orlanview).
# OV_BENCH_REPEATS=N starts N times per size and prints the median (default 3).
#
# "ready" is the time from the launch to the moment the program takes over
# SIGTERM, the last step of its start, after the window was made (reading the
# playlist is the window's last creation step); the script then sends SIGTERM,
# which the program handles from its event loop. "total" is the whole run,
# quitting included; "peak" the most memory the process ever held.
# Goal: 1,000,000 entries in under 2 s and under 400 MB.
set -euo pipefail
build=$(cd "$1" && pwd)
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(200000 1000000)
reps=${OV_BENCH_REPEATS:-3}
bin=$build/bin/orlanview
[ -x "$bin" ] || { echo "missing $bin" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/playlist_start.XXXXXX")
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A playlist as the program writes it: paths of a music-and-video library,
# every fiftieth with non-ASCII letters and an entity, the title the name.
make_playlist() {
  awk -v n="$1" 'BEGIN {
    print "<?xml version=\"1.0\"?>"
    printf "<ProfileSettings MaxID=\"%d\">\n", n - 1
    for (i = 0; i < n; i++) {
      dir = sprintf("/home/user/Videos/Series %03d/Season %02d", i % 997, i % 13)
      name = (i % 50 == 0) ? sprintf("Épisode %07d &amp; Ünterwegs.flv", i) \
                           : sprintf("Episode %07d - a longer name.flv", i)
      printf " <Profile ID=\"%d\" filename=\"%s/%s\" title=\"%s\"/>\n", i, dir, name, name
    }
    print "</ProfileSettings>"
  }'
}

# One start in a fresh copy of the program: it keeps its list files beside
# itself. Prints "ready_s total_s peak_MB".
one_start() {
  local dir=$1 entries=$2
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$bin" "$dir/orlanview"
  cp "$work/PlayList-$entries.xml" "$dir/PlayList.xml"
  local t0 t1 caught=0
  t0=$(date +%s.%N)
  env -u DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM=offscreen \
    /usr/bin/time -f '%e %M' -o "$dir/time" "$dir/orlanview" >/dev/null 2>"$dir/log" &
  local timer=$!
  # /usr/bin/time's child is the program.
  for _ in $(seq 500); do
    pid=$(pgrep -P "$timer" || true)
    [ -n "$pid" ] && break
    sleep 0.01
  done
  [ -n "$pid" ] || { echo "the program did not start" >&2; exit 2; }
  # SIGTERM's bit in the mask of caught signals: set once the start is done.
  while kill -0 "$pid" 2>/dev/null; do
    local mask
    mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
    if (((0x$mask >> 14) & 1)); then
      caught=1
      break
    fi
    sleep 0.005
  done
  t1=$(date +%s.%N)
  [ "$caught" = 1 ] || { echo "the program ended before its start was done:" >&2; cat "$dir/log" >&2; exit 2; }
  kill -TERM "$pid"
  wait "$timer" || true
  pid=
  read -r total peak <"$dir/time"
  awk -v a="$t0" -v b="$t1" -v t="$total" -v p="$peak" 'BEGIN {printf "%.2f %.2f %.0f\n", b - a, t, p / 1024}'
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

printf '%10s  %8s  %8s  %8s\n' entries ready_s total_s peak_MB
for n in "${sizes[@]}"; do
  make_playlist "$n" >"$work/PlayList-$n.xml"
  : >"$work/runs"
  for r in $(seq "$reps"); do
    one_start "$work/run" "$n" >>"$work/runs"
  done
  printf '%10s  %8s  %8s  %8s\n' "$n" \
    "$(cut -d' ' -f1 "$work/runs" | median)" \
    "$(cut -d' ' -f2 "$work/runs" | median)" \
    "$(cut -d' ' -f3 "$work/runs" | median)"
done
