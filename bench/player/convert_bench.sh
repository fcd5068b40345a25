#!/usr/bin/env bash
# Converting to MP4 against the ffmpeg command line doing the same work:
#   a 600 s 1280x720 H.264/AAC file, copied (goal: at most 1.2 times ffmpeg's
#   wall time with -c copy -movflags +faststart);
#   60 s of Sorenson and MP3, the picture encoded with x264 at the player's
#   settings (CRF 18, preset medium) and the MP3 copied, as the player does
#   (goal: at most 1.1 times).
# The player puts each result on the disk (fsync) before it takes its name, so
# a crash never leaves a half-written MP4 under the final name; ffmpeg does
# not. Both figures are printed: ffmpeg alone, and ffmpeg followed by the same
# fsync of its output, the like-for-like comparison.
# Usage: convert_bench.sh BUILD_DIR [REPEATS]   (medians of REPEATS runs, 3 by default)
set -euo pipefail
build=$(cd "${1:?usage: convert_bench.sh BUILD_DIR [REPEATS]}" && pwd)
repeats=${2:-3}
cmake --build "$build" --target convertbench bench_fixtures >/dev/null
media=$build/bench-fixtures
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
timeit() { # command...: wall seconds
  local s e
  s=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  e=$(date +%s.%N)
  echo "$e - $s" | bc -l
}
row() { # label source ffmpeg-args...
  local label=$1 src=$2
  shift 2
  local ours=() theirs=() synced=()
  for ((i = 0; i < repeats; i++)); do
    rm -f "$work"/*.mp4
    ours+=("$("$build/bin/convertbench" "$src" "$work/ours.mp4")")
    theirs+=("$(timeit ffmpeg -nostdin -y -v error -i "$src" "$@" "$work/theirs.mp4")")
    rm -f "$work/theirs.mp4"
    synced+=("$(timeit bash -c 'ffmpeg -nostdin -y -v error -i "$1" "${@:3}" "$2" &&
      python3 -c "import os, sys; os.fsync(os.open(sys.argv[1], os.O_RDONLY))" "$2"' \
      bash "$src" "$work/theirs.mp4" "$@")")
  done
  local o t f
  o=$(printf '%s\n' "${ours[@]}" | median)
  t=$(printf '%s\n' "${theirs[@]}" | median)
  f=$(printf '%s\n' "${synced[@]}" | median)
  printf '%-34s orlanview %6.2f s  ffmpeg %6.2f s (ratio %.2f)  ffmpeg+fsync %6.2f s (ratio %.2f)\n' \
    "$label" "$o" "$t" "$(echo "$o / $t" | bc -l)" "$f" "$(echo "$o / $f" | bc -l)"
}

row "600 s 720p H.264/AAC, copied" "$media/long_720p_600s.flv" -c copy -movflags +faststart
row "60 s Sorenson/MP3, x264 + copy" "$media/sorenson_60s.flv" -c:v libx264 -crf 18 \
  -preset medium -pix_fmt yuv420p -c:a copy -movflags +faststart
