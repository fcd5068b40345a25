#!/usr/bin/env bash
# Times the player control (through flvplay) against ffplay and mpv, side by
# side under one Xvfb: time to the first picture on screen, then CPU seconds
# per second played and peak memory, windowed and full screen. Then the real
# program (orlanview, a copy in a directory of its own) beside flvplay and mpv
# at the picture size its window shows, and all three in full screen under a
# window manager. Last, the goals: the player control (flvplay) beside mpv
# --vo=x11 at 320x240, 640x360, 1080p30 and 720p60, windowed and full screen,
# every picture counted, each beside its decode floor (ffmpeg -threads 1 -f
# null). OV_BENCH_WINDOW_ONLY=1 runs only the real window and the goals,
# OV_BENCH_GOALS_ONLY=1 only the goals; OV_BENCH_REPEATS=N plays each file N
# times there and takes the median; OV_BENCH_CPUS=LIST pins the X server and
# the players to those cores (taskset -c LIST).
#
#   bench/player/run_bench.sh BUILD_DIR [RUNS]
#
# BUILD_DIR holds bin/flvplay, bin/firstframe, bin/orlanview, fixtures/ and
# bench-fixtures/ (cmake --build BUILD_DIR --target flvplay firstframe orlanview
# ov_fixtures bench_fixtures).
# Sound goes nowhere for all three: flvplay --no-audio, mpv --ao=null, ffplay
# with SDL's dummy audio driver (ffplay -nodisp would skip the picture). There is no
# window manager: full screen is also asked for as a window of the screen's size.
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${2:-5}
bin=$build/bin
small=$build/fixtures/h263_mp3.flv
big=$build/bench-fixtures/h264_640x360.flv
for f in "$bin/flvplay" "$bin/firstframe" "$bin/orlanview" "$small" "$big"; do
  [ -e "$f" ] || { echo "missing $f" >&2; exit 2; }
done
played=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$big")

# Every file of this run lives in its own directory, gone at the end.
work=$(mktemp -d "${TMPDIR:-/tmp}/run_bench.XXXXXX")
xvfb=
bgpid=
wm=
cleanup() {
  [ -n "$bgpid" ] && kill "$bgpid" 2>/dev/null || true
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to the descriptor.
pin=()
[ -n "${OV_BENCH_CPUS:-}" ] && pin=(taskset -c "$OV_BENCH_CPUS")
"${pin[@]}" Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 2; }
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb named no display" >&2; exit 2; }
export DISPLAY=:$(tr -dc '0-9' <"$work/display")
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

export SDL_AUDIODRIVER=dummy
ours=("$bin/flvplay" --no-audio)
mpv=(mpv --no-config --vo=x11 --ao=null --really-quiet)
ffplay=(ffplay -loglevel quiet)

median() { sort -n | awk '{a[NR]=$1} END {if (NR == 0) print "n/a"; else print a[int((NR + 1) / 2)]}'; }

if [ -z "${OV_BENCH_WINDOW_ONLY:-}${OV_BENCH_GOALS_ONLY:-}" ]; then
echo "== first picture on screen, $(basename "$small") (320x240), median of $runs runs, ms"
declare -A first
for name in ours mpv ffplay; do : >"$work/ff_$name"; done
for _ in $(seq "$runs"); do # interleaved, so drift of the machine hits all alike
  "$bin/firstframe" -- "${ours[@]}" --size 320x240 "$small" >>"$work/ff_ours" 2>/dev/null || true
  "$bin/firstframe" -- "${mpv[@]}" "$small" >>"$work/ff_mpv" 2>/dev/null || true
  "$bin/firstframe" -- "${ffplay[@]}" "$small" >>"$work/ff_ffplay" 2>/dev/null || true
done
for name in ours mpv ffplay; do
  # A player that never showed a picture has no numbers: "n/a", not an exit.
  first[$name]=$({ grep -E '^[0-9]+$' "$work/ff_$name" || true; } | median)
  printf '%-8s %6s   (runs: %s)\n' "$name" "${first[$name]}" "$(tr '\n' ' ' <"$work/ff_$name")"
done

# One whole play of the file under GNU time; prints "cpu_per_played_second peak_MB".
# Each call has a file of its own: it runs in a process substitution, which the
# caller does not wait for, so a shared name could be removed under the next call.
cost() {
  local out
  out=$(mktemp "$work/cost.XXXXXX")
  /usr/bin/time -v -o "$out" "$@" >/dev/null 2>&1 || true
  if grep -q 'Maximum resident' "$out"; then
    awk -v played="$played" -F': ' '
      /User time/ {u = $2} /System time/ {s = $2} /Maximum resident/ {m = $2}
      END {printf "%.4f %.1f\n", (u + s) / played, m / 1024}' "$out"
  else
    echo "n/a n/a"
  fi
}

echo
echo "== playing $(basename "$big") (640x360 H.264 + AAC, ${played%.*} s): CPU s per s played, peak MB"
declare -A cpu mem
for mode in window fullscreen; do
  if [ "$mode" = window ]; then
    read -r c m < <(cost "${ours[@]}" --quit-at-end --size 640x360 "$big"); cpu[ours_$mode]=$c; mem[ours_$mode]=$m
    read -r c m < <(cost "${mpv[@]}" --geometry=640x360 "$big"); cpu[mpv_$mode]=$c; mem[mpv_$mode]=$m
    read -r c m < <(cost "${ffplay[@]}" -autoexit -x 640 -y 360 "$big"); cpu[ffplay_$mode]=$c; mem[ffplay_$mode]=$m
  else
    read -r c m < <(cost "${ours[@]}" --quit-at-end --fullscreen "$big"); cpu[ours_$mode]=$c; mem[ours_$mode]=$m
    read -r c m < <(cost "${mpv[@]}" --fs "$big"); cpu[mpv_$mode]=$c; mem[mpv_$mode]=$m
    read -r c m < <(cost "${ffplay[@]}" -autoexit -fs -x 1920 -y 1080 -left 0 -top 0 "$big"); cpu[ffplay_$mode]=$c; mem[ffplay_$mode]=$m
  fi
  for name in ours mpv ffplay; do
    printf '%-10s %-8s cpu %7s   peak %7s MB\n' "$mode" "$name" "${cpu[${name}_$mode]}" "${mem[${name}_$mode]}"
  done
done

# Today's FLV at 1280x720: ours plays the Enhanced FLV, the peers the same
# streams in MP4 (their FLV reader knows neither codec). Skipped when the
# benchmark media were made without the Enhanced FLV tool.
for codec in hevc av1; do
  flv=$build/bench-fixtures/${codec}_1280x720.flv
  mp4=$build/bench-fixtures/${codec}_1280x720.mp4
  [ -e "$flv" ] && [ -e "$mp4" ] || { echo; echo "== $codec 1280x720: no media, skipped"; continue; }
  : >"$work/ff_${codec}"
  for _ in $(seq "$runs"); do
    "$bin/firstframe" -- "${ours[@]}" --size 1280x720 "$flv" >>"$work/ff_${codec}" 2>/dev/null || true
  done
  first[ours_$codec]=$({ grep -E '^[0-9]+$' "$work/ff_${codec}" || true; } | median)
  saved=$played
  played=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$mp4")
  echo
  echo "== $(basename "$flv") (1280x720 ${codec^^} + AAC, ${played%.*} s): first picture ms, CPU s per s played, peak MB"
  echo "ours     first picture ${first[ours_$codec]}   (runs: $(tr '\n' ' ' <"$work/ff_${codec}"))"
  read -r c m < <(cost "${ours[@]}" --quit-at-end --size 1280x720 "$flv"); cpu[ours_$codec]=$c; mem[ours_$codec]=$m
  read -r c m < <(cost "${mpv[@]}" --geometry=1280x720 "$mp4"); cpu[mpv_$codec]=$c; mem[mpv_$codec]=$m
  read -r c m < <(cost "${ffplay[@]}" -autoexit -x 1280 -y 720 "$mp4"); cpu[ffplay_$codec]=$c; mem[ffplay_$codec]=$m
  for name in ours mpv ffplay; do
    printf '%-10s %-8s cpu %7s   peak %7s MB\n' "$codec" "$name" "${cpu[${name}_$codec]}" "${mem[${name}_$codec]}"
  done
  played=$saved
done

echo
echo "== ratios, ours / mpv (below 1 is better)"
awk -v a="${first[ours]}" -v b="${first[mpv]}" 'BEGIN {if (a + 0 > 0 && b + 0 > 0) printf "first picture          %.2f\n", a / b}'
for mode in window fullscreen; do
  awk -v a="${cpu[ours_$mode]}" -v b="${cpu[mpv_$mode]}" -v m="$mode" \
    'BEGIN {if (a + 0 > 0 && b + 0 > 0) printf "cpu per played s  %-10s %.2f\n", m, a / b}'
  awk -v a="${mem[ours_$mode]}" -v b="${mem[mpv_$mode]}" -v m="$mode" \
    'BEGIN {if (a + 0 > 0 && b + 0 > 0) printf "peak memory       %-10s %.2f\n", m, a / b}'
done
for codec in hevc av1; do
  awk -v a="${cpu[ours_$codec]:-}" -v b="${cpu[mpv_$codec]:-}" -v m="$codec 720p" \
    'BEGIN {if (a + 0 > 0 && b + 0 > 0) printf "cpu per played s  %-10s %.2f\n", m, a / b}'
done
fi

# ---- the real window ------------------------------------------------------
# The player's area in orlanview's window of its first start (565 x 423, the
# skinned frame, the menu bar, the playlist panel), without the control bar:
# measured on a screenshot. The run below checks it against the picture the
# window shows, beside flvplay's at this size.
warea=419x275
wsize=(--size "$warea")
ov_dir=

# A fresh copy of the program in a directory of its own: it keeps its list and
# settings files beside itself, and each run starts as a first start.
ov_copy() {
  ov_dir=$(mktemp -d "$work/ov.XXXXXX")
  cp "$bin/orlanview" "$ov_dir/orlanview"
}

# The bounding box (WxH) of strongly coloured pixels in a screenshot of the
# window titled $1, a few seconds into playing, below its top $2 rows and, if
# $3 is given, left of column $3: the picture's size on screen.
picture_box() {
  local wid="" shot
  shot=$(mktemp "$work/shot.XXXXXX.png")
  for _ in $(seq 50); do
    wid=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
    [ -n "$wid" ] && break
    sleep 0.1
  done
  [ -n "$wid" ] || { echo "n/a"; return; }
  sleep 3
  import -window "$wid" "$shot" 2>/dev/null || { echo "n/a"; return; }
  # The logo and title of the skinned frame are coloured too: they are above
  # the player's area and cut off; so is the playlist panel's size bar (its
  # green hot spot), right of it.
  local w
  w=${3:-$(identify -format %w "$shot")}
  convert "$shot" -gravity South -crop "0x$(($(identify -format %h "$shot") - $2))+0+0" +repage \
    -gravity West -crop "${w}x0+0+0" +repage \
    -colorspace HCL -channel G -separate +channel -threshold 45% \
    -format '%@' info: 2>/dev/null | sed 's/+.*//'
}

# CPU while playing, the same way for all three: utime + stime of the whole
# process (every thread) read $steady_from s after its start, when each shows
# its picture and plays, and again $steady_len s later, before the file ends.
# Start-up and anything after the last picture are no part of it: orlanview
# has no end-of-play exit and stays paused on the last picture.
# Prints "cpu_per_played_second peak_MB" (VmHWM), or "n/a n/a" if it died.
steady_from=3
reps=${OV_BENCH_REPEATS:-1}
steady_len=$(awk -v p="$played" 'BEGIN {printf "%d", p - 6}')
ticks() { sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | awk '{print $12 + $13}'; }
steady() { # steady PID START_NS
  local pid=$1 t0=$2 a b ta tb hwm
  sleep "$(awk -v t0="$t0" -v now="$(date +%s%N)" -v f="$steady_from" \
    'BEGIN {d = f - (now - t0) / 1e9; print (d > 0 ? d : 0)}')"
  a=$(ticks "$pid") ta=$(date +%s%N)
  sleep "$steady_len"
  b=$(ticks "$pid") tb=$(date +%s%N)
  hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
  if [ -n "$a" ] && [ -n "$b" ] && [ -n "$hwm" ]; then
    awk -v a="$a" -v b="$b" -v ta="$ta" -v tb="$tb" -v hz="$(getconf CLK_TCK)" -v m="$hwm" \
      'BEGIN {printf "%.4f %.1f\n", (b - a) / hz / ((tb - ta) / 1e9), m / 1024}'
  else
    echo "n/a n/a"
  fi
}
# Starts a player in the background; its pid in $bgpid, its start in $bgstart.
start_bg() {
  bgstart=$(date +%s%N)
  "$@" >/dev/null 2>&1 &
  bgpid=$!
}
stop_bg() {
  kill "$bgpid" 2>/dev/null || true
  wait "$bgpid" 2>/dev/null || true
  bgpid=
}

if [ -z "${OV_BENCH_GOALS_ONLY:-}" ]; then
echo
echo "== the real window: orlanview, flvplay --size $warea, mpv --geometry=$warea"
unset QT_QPA_PLATFORM
: >"$work/wf_ov"
: >"$work/wf_flv"
: >"$work/wf_mpv"
for _ in $(seq "$runs"); do # interleaved, as above
  ov_copy
  "$bin/firstframe" --min-pixels 1500 -- "$ov_dir/orlanview" "$small" >>"$work/wf_ov" 2>/dev/null || true
  "$bin/firstframe" --min-pixels 1500 -- "${ours[@]}" "${wsize[@]}" "$small" >>"$work/wf_flv" 2>/dev/null || true
  "$bin/firstframe" --min-pixels 1500 -- "${mpv[@]}" --geometry="$warea" "$small" >>"$work/wf_mpv" 2>/dev/null || true
done
declare -A wfirst
for name in ov flv mpv; do
  wfirst[$name]=$({ grep -E '^[0-9]+$' "$work/wf_$name" || true; } | median)
done
printf 'first picture, ms     orlanview %6s  flvplay %6s  mpv %6s\n' "${wfirst[ov]}" "${wfirst[flv]}" "${wfirst[mpv]}"
for name in ov flv mpv; do printf '  runs %-8s %s\n' "$name" "$(tr '\n' ' ' <"$work/wf_$name")"; done

# The picture each shows, from a screenshot while playing (all three at one size).
ov_copy
"$ov_dir/orlanview" "$big" >/dev/null 2>&1 &
shotpid=$!
box_ov=$(picture_box 'orlanview$' 64 $((5 + ${warea%x*})))
kill "$shotpid" 2>/dev/null || true
wait "$shotpid" 2>/dev/null || true
"${ours[@]}" "${wsize[@]}" "$big" >/dev/null 2>&1 &
shotpid=$!
box_flv=$(picture_box 'flvplay$' 0)
kill "$shotpid" 2>/dev/null || true
wait "$shotpid" 2>/dev/null || true
echo "picture on screen      orlanview $box_ov  flvplay $box_flv"
[ "$box_ov" = "$box_flv" ] || echo "warning: the window's picture differs from flvplay's at $warea" >&2

declare -A wcpu wmem
for name in ov flv mpv; do : >"$work/wc_$name"; done
for _ in $(seq "$reps"); do # interleaved, as above
  ov_copy
  start_bg "$ov_dir/orlanview" "$big"
  steady "$bgpid" "$bgstart" >>"$work/wc_ov"
  stop_bg
  start_bg "$bin/flvplay" --no-audio "${wsize[@]}" "$big"
  steady "$bgpid" "$bgstart" >>"$work/wc_flv"
  stop_bg
  start_bg "${mpv[@]}" --geometry="$warea" "$big"
  steady "$bgpid" "$bgstart" >>"$work/wc_mpv"
  stop_bg
done
for name in ov flv mpv; do
  wcpu[$name]=$(awk '{print $1}' "$work/wc_$name" | grep -v n/a | median)
  wmem[$name]=$(awk '{print $2}' "$work/wc_$name" | grep -v n/a | median)
  printf 'window     %-9s cpu %7s   peak %7s MB   (runs: %s)\n' "$name" "${wcpu[$name]}" "${wmem[$name]}" \
    "$(awk '{printf "%s ", $1}' "$work/wc_$name")"
done

# Full screen, under a window manager (openbox) as a user has one: orlanview
# is told so with Alt+Enter once its window is up, flvplay and mpv by their
# options. A screenshot at the end checks that each picture covers the screen.
openbox >/dev/null 2>&1 &
wm=$!
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
screen_box() {
  import -window root "$work/full.png" 2>/dev/null || { echo n/a; return; }
  convert "$work/full.png" -colorspace HCL -channel G -separate +channel -threshold 45% \
    -format '%@' info: 2>/dev/null | sed 's/+.*//'
}
declare -A fbox
for name in ov flv mpv; do : >"$work/fc_$name"; done
for _ in $(seq "$reps"); do
  ov_copy
  start_bg "$ov_dir/orlanview" "$big"
  wid=
  for _ in $(seq 50); do
    wid=$(xdotool search --onlyvisible --name 'orlanview$' 2>/dev/null | head -n1 || true)
    [ -n "$wid" ] && break
    sleep 0.1
  done
  if [ -n "$wid" ]; then
    xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid" 2>/dev/null || true
    xdotool key alt+Return
  fi
  steady "$bgpid" "$bgstart" >>"$work/fc_ov"
  fbox[ov]=$(screen_box)
  stop_bg
  start_bg "$bin/flvplay" --no-audio --fullscreen "$big"
  steady "$bgpid" "$bgstart" >>"$work/fc_flv"
  fbox[flv]=$(screen_box)
  stop_bg
  start_bg "${mpv[@]}" --fs "$big"
  steady "$bgpid" "$bgstart" >>"$work/fc_mpv"
  fbox[mpv]=$(screen_box)
  stop_bg
done
kill "$wm" 2>/dev/null || true
wait "$wm" 2>/dev/null || true
declare -A fcpu fmem
for name in ov flv mpv; do
  fcpu[$name]=$(awk '{print $1}' "$work/fc_$name" | grep -v n/a | median)
  fmem[$name]=$(awk '{print $2}' "$work/fc_$name" | grep -v n/a | median)
  printf 'fullscreen %-9s cpu %7s   peak %7s MB   picture %s   (runs: %s)\n' "$name" "${fcpu[$name]}" \
    "${fmem[$name]}" "${fbox[$name]}" "$(awk '{printf "%s ", $1}' "$work/fc_$name")"
done
# The test pattern's edges are grey: the coloured box of a picture that fills
# the screen is narrower than the screen, the same for all three.
for name in ov mpv; do
  awk -v a="${fbox[$name]}" -v b="${fbox[flv]}" 'BEGIN {split(a, x, "x"); split(b, y, "x")
    exit !(x[1] > 0.95 * y[1] && x[2] > 0.95 * y[2])}' ||
    echo "warning: $name's full-screen picture is ${fbox[$name]}, flvplay's ${fbox[flv]}" >&2
done

echo "== ratios of the real window (below 1 is better)"
awk -v a="${wfirst[ov]}" -v b="${wfirst[mpv]}" 'BEGIN {if (a + 0 > 0 && b + 0 > 0) printf "first picture     orlanview / mpv      %.2f\n", a / b}'
awk -v a="${wcpu[ov]}" -v b="${wcpu[flv]}" 'BEGIN {if (a + 0 > 0 && b + 0 > 0) printf "cpu per played s  orlanview / flvplay  %.2f\n", a / b}'
awk -v a="${wcpu[ov]}" -v b="${wcpu[mpv]}" 'BEGIN {if (a + 0 > 0 && b + 0 > 0) printf "cpu per played s  orlanview / mpv      %.2f\n", a / b}'
awk -v a="${wmem[ov]}" -v b="${wmem[mpv]}" 'BEGIN {if (a + 0 > 0 && b + 0 > 0) printf "peak memory       orlanview / mpv      %.2f\n", a / b}'
awk -v a="${fcpu[ov]}" -v b="${fcpu[flv]}" 'BEGIN {if (a + 0 > 0 && b + 0 > 0) printf "full screen cpu   orlanview / flvplay  %.2f\n", a / b}'
awk -v a="${fcpu[ov]}" -v b="${fcpu[mpv]}" 'BEGIN {if (a + 0 > 0 && b + 0 > 0) printf "full screen cpu   orlanview / mpv      %.2f\n", a / b}'
fi

# ---- the goals -------------------------------------------------------------
# Each file played whole by flvplay (--quit-at-end --stats: the pictures it
# painted, each once, decoded and dropped) and by mpv (a script of its own prints its
# drops at the end), interleaved run by run; CPU over the steady middle as
# above. The floor: CPU seconds per second of the file for ffmpeg decoding it
# on one thread into nothing, flat out and paced at the file's speed. Goals:
# windowed at most 0.6x mpv, full screen at most 0.35x, no picture dropped.
cat >"$work/count.lua" <<'EOF'
local last = {}
local function sample()
  for _, p in ipairs({"decoder-frame-drop-count", "frame-drop-count", "estimated-frame-number"}) do
    local v = mp.get_property_number(p)
    if v then last[p] = v end
  end
end
mp.add_periodic_timer(0.2, sample)
mp.register_event("end-file", sample)
mp.register_event("shutdown", function()
  io.stderr:write(string.format("mpv: frame %d, decoder drops %d, vo drops %d\n",
    last["estimated-frame-number"] or -1, last["decoder-frame-drop-count"] or -1,
    last["frame-drop-count"] or -1))
end)
EOF
unset QT_QPA_PLATFORM
openbox >/dev/null 2>&1 &
wm=$!
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
# Plays to the end in the background, the steady CPU into $1, stderr into $2.
play_counted() {
  local cpu=$1 err=$2
  shift 2
  bgstart=$(date +%s%N)
  "${pin[@]}" "$@" >/dev/null 2>"$err" &
  bgpid=$!
  steady "$bgpid" "$bgstart" >>"$cpu"
  # The rest of the file and a margin to end by itself.
  for _ in $(seq 200); do kill -0 "$bgpid" 2>/dev/null || break; sleep 0.1; done
  stop_bg
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (a + 0 > 0 && b + 0 > 0) printf "%.2f", a / b; else print "n/a"}'; }
echo
echo "== goals: flvplay beside mpv --vo=x11, CPU s per s played (median of $reps), windowed $warea and full screen"
printf '%-18s %-10s %7s %7s %6s %5s  %7s %6s %6s %7s %6s  %-28s %-22s %s\n' file mode ours mpv ratio \
  goal floor ours/f mpv/f paced ours/p "ours painted/decoded/dropped" "mpv frames/drops/vo" goal
for f in h264_320x240.flv h264_640x360.flv h264_1080p30.flv h264_720p60.flv; do
  file=$build/bench-fixtures/$f
  [ -e "$file" ] || { echo "missing $file" >&2; continue; }
  len=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$file")
  pictures=$(ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets \
    -of csv=p=0 "$file")
  steady_len=$(awk -v p="$len" 'BEGIN {printf "%d", p - 6}')
  : >"$work/floor"
  for _ in $(seq "$reps"); do
    /usr/bin/time -f '%U %S' -o "$work/floor.t" "${pin[@]}" ffmpeg -nostdin -v error -threads 1 \
      -i "$file" -f null - >/dev/null 2>&1 || true
    awk -v l="$len" '{printf "%.4f\n", ($1 + $2) / l}' "$work/floor.t" >>"$work/floor"
  done
  floor=$(median <"$work/floor")
  # The same decode paced at the file's own speed (-re), as a player decodes:
  # each picture then starts on caches the other work has used, and costs
  # about a third more than decoding flat out (what no player can do).
  /usr/bin/time -f '%U %S' -o "$work/pfloor.t" "${pin[@]}" ffmpeg -nostdin -v error -re -threads 1 \
    -i "$file" -f null - >/dev/null 2>&1 || true
  pfloor=$(awk -v l="$len" '{printf "%.4f\n", ($1 + $2) / l}' "$work/pfloor.t")
  for mode in window fullscreen; do
    for k in ours mpv ours_n mpv_n; do : >"$work/g_$k"; done
    if [ "$mode" = window ]; then
      oursm=("${wsize[@]}") mpvm=(--geometry="$warea") goal=0.6
    else
      oursm=(--fullscreen) mpvm=(--fs) goal=0.35
    fi
    for _ in $(seq "$reps"); do
      play_counted "$work/g_ours" "$work/g_err" "$bin/flvplay" --no-audio --quit-at-end --stats \
        "${oursm[@]}" "$file"
      sed -n 's/^flvplay: [0-9]* pictures.*decoded \([0-9]*\), dropped \([0-9]*\), painted \([0-9]*\)$/\3\/\1\/\2/p' \
        "$work/g_err" | tail -n1 >>"$work/g_ours_n"
      play_counted "$work/g_mpv" "$work/g_err" "${mpv[@]}" --script="$work/count.lua" "${mpvm[@]}" "$file"
      sed -n 's/^mpv: frame \([-0-9]*\), decoder drops \([-0-9]*\), vo drops \([-0-9]*\)$/\1\/\2\/\3/p' \
        "$work/g_err" | tail -n1 >>"$work/g_mpv_n"
    done
    co=$(awk '{print $1}' "$work/g_ours" | grep -v n/a | median)
    cm=$(awk '{print $1}' "$work/g_mpv" | grep -v n/a | median)
    # Met: the ratio within the goal and, in every run, every picture decoded
    # and painted, and none dropped.
    met=$(awk -v a="$co" -v b="$cm" -v g="$goal" -v n="$pictures" -v reps="$reps" -v runs="$(tr '\n' ' ' <"$work/g_ours_n")" '
      BEGIN {ok = (a + 0 > 0 && b + 0 > 0 && a / b <= g); k = split(runs, r, " ")
        if (k != reps) ok = 0
        for (i = 1; i <= k; i++) {split(r[i], x, "/"); if (x[1] != n || x[2] != n || x[3] != 0) ok = 0}
        print ok ? "met" : "NOT met"}')
    printf '%-18s %-10s %7s %7s %6s %5s  %7s %6s %6s %7s %6s  %-28s %-22s %s\n' "$f" "$mode" "$co" \
      "$cm" "$(ratio "$co" "$cm")" "$goal" "$floor" "$(ratio "$co" "$floor")" "$(ratio "$cm" "$floor")" \
      "$pfloor" "$(ratio "$co" "$pfloor")" "$(tr '\n' ' ' <"$work/g_ours_n")of $pictures" \
      "$(tr '\n' ' ' <"$work/g_mpv_n")" "$met"
    printf '%-29s runs ours: %s  mpv: %s\n' "" "$(tr '\n' ' ' <"$work/g_ours")" "$(tr '\n' ' ' <"$work/g_mpv")"
  done
done
kill "$wm" 2>/dev/null || true
wait "$wm" 2>/dev/null || true
wm=
