#!/usr/bin/env bash
# Sound through a real sound device: each file plays in the
# demo player to a private PulseAudio server's null sink at 48 kHz while
# parec records the sink's monitor; the recorded sound must last the media's
# 10 s (within a few tenths) with no silent gap inside. Before the fix, 8 kHz
# sound played for about 20 s with 18 gaps and 11 kHz MP3 for 15 s.
#
# Usage: sound_device_test.sh FLVPLAY [CASE...]
#   CASE is one row name of the table below (all rows by default).
# Exits 77 (skipped) only when no PulseAudio server can be started at all.
#
# Each row gets a server of its own (its own runtime folder), so rows run side
# by side without hearing each other; a row that fails is played once more
# before it counts, so that one stall of a loaded machine is not taken for
# the engine's fault (the faults this catches show on every play).
set -euo pipefail
flvplay=$1
shift
for tool in pulseaudio pactl parec ffmpeg; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

# name codec rate channels
table=(
  "pcm_5512_mono pcm_s16le 5512 1"
  "pcmu8_5512_stereo pcm_u8 5512 2"
  "mulaw_8000_mono pcm_mulaw 8000 1"
  "alaw_8000_mono pcm_alaw 8000 1"
  "nelly_8000_mono nellymoser 8000 1"
  "nelly_16000_mono nellymoser 16000 1"
  "mp3_11025_mono libmp3lame 11025 1"
  "mp3_22050_stereo libmp3lame 22050 2"
  "mp3_44100_stereo libmp3lame 44100 2"
  "adpcm_11025_stereo adpcm_swf 11025 2"
  "adpcm_22050_mono adpcm_swf 22050 1"
  "adpcm_44100_stereo adpcm_swf 44100 2"
)
media_sec=10
# How far the sound's length may be from the media's (seconds), and the
# shortest silence inside it that counts as a gap.
tolerance=0.35
min_gap=0.05
jobs=${OV_SOUND_TEST_JOBS:-4}

work=$(mktemp -d "${TMPDIR:-/tmp}/sound_device_test.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  # A server of a row still playing when the test was stopped.
  for f in "$work"/*/server.pid; do
    [ -f "$f" ] && kill "$(cat "$f")" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Starts a server in folder $1 and waits until it answers; fails if it
# cannot. Its pid goes to $1/server.pid.
start_server() {
  local dir=$1
  mkdir -p "$dir/runtime" "$dir/home"
  (
    export XDG_RUNTIME_DIR=$dir/runtime PULSE_RUNTIME_PATH=$dir/runtime/pulse HOME=$dir/home
    # It also ends by itself a while after its last client, should this
    # script be killed before it stops it.
    exec pulseaudio -n --daemonize=no --exit-idle-time=20 --use-pid-file=no \
      --log-target=stderr --log-level=error \
      -L module-native-protocol-unix \
      -L "module-null-sink sink_name=ovtest rate=48000 channels=2 format=s16le" \
      2>"$dir/server.log"
  ) &
  echo $! >"$dir/server.pid"
  for _ in $(seq 200); do
    XDG_RUNTIME_DIR=$dir/runtime PULSE_RUNTIME_PATH=$dir/runtime/pulse HOME=$dir/home \
      pactl info >/dev/null 2>&1 && return 0
    kill -0 "$(cat "$dir/server.pid")" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

stop_server() {
  local pid
  pid=$(cat "$1/server.pid" 2>/dev/null) || return 0
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# The silences of a recording (s16le mono 48 kHz) as "start end" lines; a
# silence running to the end has the recording's length as its end.
silences() {
  ffmpeg -hide_banner -nostats -f s16le -ar 48000 -ac 1 -i "$1" \
    -af "silencedetect=noise=-40dB:d=$min_gap" -f null - 2>&1 |
    awk -v total="$2" '
      /silence_start:/ { s = $NF }
      /silence_end:/ { split($0, a, "silence_end: "); split(a[2], b, " "); print s, b[1]; s = "" }
      END { if (s != "") print s, total }'
}

# Plays row $1 once; prints one line and succeeds when the sound is right.
play_once() {
  local name=$1 file=$2 dir=$3
  rm -rf "$dir" && mkdir -p "$dir"
  if ! start_server "$dir"; then
    echo "$name: the sound server did not start: $(head -c 300 "$dir/server.log")"
    stop_server "$dir"
    return 1
  fi
  local env=(XDG_RUNTIME_DIR="$dir/runtime" PULSE_RUNTIME_PATH="$dir/runtime/pulse"
    HOME="$dir/home")
  env "${env[@]}" parec --latency-msec=20 -d ovtest.monitor --raw --format=s16le --rate=48000 \
    --channels=1 >"$dir/rec.raw" 2>"$dir/parec.log" &
  local rec=$!
  sleep 0.3
  local rc=0
  env "${env[@]}" QT_QPA_PLATFORM=offscreen timeout 90 "$flvplay" --quit-at-end "$file" \
    >"$dir/flvplay.log" 2>&1 || rc=$?
  sleep 0.3
  kill "$rec" 2>/dev/null || true
  wait "$rec" 2>/dev/null || true
  stop_server "$dir"
  if [ "$rc" -ne 0 ]; then
    echo "$name: flvplay ended with status $rc: $(grep -v QStandardPaths "$dir/flvplay.log" | head -5)"
    return 1
  fi
  local bytes total
  bytes=$(stat -c %s "$dir/rec.raw")
  total=$(awk -v b="$bytes" 'BEGIN { printf "%.3f", b / 96000 }')
  silences "$dir/rec.raw" "$total" >"$dir/silences"
  # The sound runs from the end of a leading silence to the start of a
  # trailing one; every other silence lies inside it: a gap.
  awk -v total="$total" -v want="$media_sec" -v tol="$tolerance" -v name="$name" '
    { s[NR] = $1; e[NR] = $2 }
    END {
      first = 1; last = NR; start = 0; end = total
      if (NR >= 1 && s[1] <= 0.01) { start = e[1]; first = 2 }
      if (NR >= first && e[NR] >= total - 0.01) { end = s[NR]; last = NR - 1 }
      gaps = 0; silent = 0; list = ""
      for (i = first; i <= last; i++) {
        gaps++; silent += e[i] - s[i]
        if (gaps <= 5) list = list sprintf(" %.2f-%.2f", s[i] - start, e[i] - start)
      }
      len = end - start
      ok = (len >= want - tol && len <= want + tol && gaps == 0)
      printf "%s: sound %.2f s (of %d), %d gaps (%.2f s silent)%s%s\n", name, len, want, gaps,
             silent, (gaps ? " at" list : ""), (ok ? "" : "  FAIL")
      exit ok ? 0 : 1
    }' "$dir/silences"
}

play_row() {
  local name=$1 codec=$2 rate=$3 channels=$4
  local file=$work/$name.flv
  ffmpeg -v error -y -f lavfi -i "sine=frequency=440:sample_rate=$rate:duration=$media_sec" \
    -ac "$channels" -ar "$rate" -c:a "$codec" "$file"
  if play_once "$name" "$file" "$work/$name.1" >"$work/$name.result"; then
    echo ok >"$work/$name.status"
    return 0
  fi
  echo "$name: played again, after: $(cat "$work/$name.result")" >"$work/$name.first"
  if play_once "$name" "$file" "$work/$name.2" >"$work/$name.result"; then
    echo ok >"$work/$name.status"
  fi
}

# The server must start at all, or the test is skipped.
if ! start_server "$work/probe"; then
  echo "SKIP: no PulseAudio server could be started: $(head -c 500 "$work/probe/server.log")"
  stop_server "$work/probe"
  exit 77
fi
stop_server "$work/probe"

selected=("$@")
rows=()
for row in "${table[@]}"; do
  read -r name _ <<<"$row"
  if [ ${#selected[@]} -eq 0 ] || printf '%s\n' "${selected[@]}" | grep -qx "$name"; then
    rows+=("$row")
  fi
done
[ ${#rows[@]} -gt 0 ] || { echo "no such row: $*"; exit 2; }

running=0
for row in "${rows[@]}"; do
  read -r name codec rate channels <<<"$row"
  play_row "$name" "$codec" "$rate" "$channels" &
  pids+=($!)
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true
status=0
for row in "${rows[@]}"; do
  read -r name _ <<<"$row"
  [ -f "$work/$name.first" ] && cat "$work/$name.first"
  cat "$work/$name.result" 2>/dev/null || echo "$name: no result"
  [ -f "$work/$name.status" ] || status=1
done
exit $status
