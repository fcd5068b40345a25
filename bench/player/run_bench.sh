#!/usr/bin/env bash
# Times the player control (through flvplay) against ffplay and mpv, side by
# side under one Xvfb: time to the first picture on screen, then CPU seconds
# per second played and peak memory, windowed and full screen.
#
#   bench/player/run_bench.sh BUILD_DIR [RUNS]
#
# BUILD_DIR holds bin/flvplay, bin/firstframe, fixtures/ and bench-fixtures/
# (cmake --build BUILD_DIR --target flvplay firstframe ov_fixtures bench_fixtures).
# Sound goes nowhere for all three: flvplay --no-audio, mpv --ao=null, ffplay
# with SDL's dummy audio driver (ffplay -nodisp would skip the picture). There is no
# window manager: full screen is also asked for as a window of the screen's size.
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${2:-5}
bin=$build/bin
small=$build/fixtures/h263_mp3.flv
big=$build/bench-fixtures/h264_640x360.flv
for f in "$bin/flvplay" "$bin/firstframe" "$small" "$big"; do
  [ -e "$f" ] || { echo "missing $f" >&2; exit 2; }
done
played=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$big")

disp=:$((90 + RANDOM % 100))
Xvfb "$disp" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$disp
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

export SDL_AUDIODRIVER=dummy
ours=("$bin/flvplay" --no-audio)
mpv=(mpv --no-config --vo=x11 --ao=null --really-quiet)
ffplay=(ffplay -loglevel quiet)

median() { sort -n | awk '{a[NR]=$1} END {if (NR == 0) print "n/a"; else print a[int((NR + 1) / 2)]}'; }

echo "== first picture on screen, $(basename "$small") (320x240), median of $runs runs, ms"
declare -A first
for name in ours mpv ffplay; do : >"/tmp/ff_$name.$$"; done
for _ in $(seq "$runs"); do # interleaved, so drift of the machine hits all alike
  "$bin/firstframe" -- "${ours[@]}" --size 320x240 "$small" >>"/tmp/ff_ours.$$" 2>/dev/null || true
  "$bin/firstframe" -- "${mpv[@]}" "$small" >>"/tmp/ff_mpv.$$" 2>/dev/null || true
  "$bin/firstframe" -- "${ffplay[@]}" "$small" >>"/tmp/ff_ffplay.$$" 2>/dev/null || true
done
for name in ours mpv ffplay; do
  # A player that never showed a picture has no numbers: "n/a", not an exit.
  first[$name]=$({ grep -E '^[0-9]+$' "/tmp/ff_$name.$$" || true; } | median)
  printf '%-8s %6s   (runs: %s)\n' "$name" "${first[$name]}" "$(tr '\n' ' ' <"/tmp/ff_$name.$$")"
  rm -f "/tmp/ff_$name.$$"
done

# One whole play of the file under GNU time; prints "cpu_per_played_second peak_MB".
cost() {
  local out=/tmp/cost.$$
  /usr/bin/time -v -o "$out" "$@" >/dev/null 2>&1 || true
  awk -v played="$played" -F': ' '
    /User time/ {u = $2} /System time/ {s = $2} /Maximum resident/ {m = $2}
    END {printf "%.4f %.1f\n", (u + s) / played, m / 1024}' "$out"
  rm -f "$out"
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

echo
echo "== ratios, ours / mpv (below 1 is better)"
awk -v a="${first[ours]}" -v b="${first[mpv]}" 'BEGIN {if (b > 0) printf "first picture          %.2f\n", a / b}'
for mode in window fullscreen; do
  awk -v a="${cpu[ours_$mode]}" -v b="${cpu[mpv_$mode]}" -v m="$mode" \
    'BEGIN {if (b > 0) printf "cpu per played s  %-10s %.2f\n", m, a / b}'
  awk -v a="${mem[ours_$mode]}" -v b="${mem[mpv_$mode]}" -v m="$mode" \
    'BEGIN {if (b > 0) printf "peak memory       %-10s %.2f\n", m, a / b}'
done
