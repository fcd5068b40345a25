#!/usr/bin/env bash
# Times flvinfo against ffprobe and mediainfo as whole processes on the same
# files in one run, and prints milliseconds per file and the ratios. The goal:
# flvinfo at least 30 times faster than ffprobe and 6 times faster than
# mediainfo on every file. Exits 1 when a goal is missed.
# Usage: bench/flvlib/flvinfo_vs_peers.sh [BUILD_DIR]   (default: build)
# The benchmark media comes from: scripts/build.sh --target bench_fixtures
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-${OV_BUILD_DIR:-$root/build}}
flvinfo=$build/bin/flvinfo
[ -x "$flvinfo" ] || { echo "no $flvinfo: build first" >&2; exit 2; }
for tool in ffprobe mediainfo; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done

files=()
for f in h263_mp3 nometa h263_adpcm flashsv flashsv2_nelly h264_aac h264_aac_mono22k speex \
  pcm_s16le keyframes h263_10s; do
  files+=("$build/fixtures/$f.flv")
done
for f in h264_640x360 long_600s long_600s_nometa; do
  if [ -f "$build/bench-fixtures/$f.flv" ]; then
    files+=("$build/bench-fixtures/$f.flv")
  else
    echo "skipped (run --target bench_fixtures): $f.flv" >&2
  fi
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Median wall time in ms of each command, one per line.
time_commands() {
  if command -v hyperfine >/dev/null; then
    # Its warnings (outliers on a busy machine) would only clutter the table.
    hyperfine -N --style none --warmup 5 --min-runs 30 --export-csv "$tmp/t.csv" "$@" \
      >/dev/null 2>"$tmp/err" || { cat "$tmp/err" >&2; return 1; }
    # command,mean,stddev,median,... in seconds
    tail -n +2 "$tmp/t.csv" | awk -F, '{ printf "%.3f\n", $4 * 1000 }'
  else
    local cmd
    for cmd in "$@"; do
      local n=20 start end
      start=$(date +%s%N)
      for _ in $(seq $n); do $cmd >/dev/null 2>&1 || true; done
      end=$(date +%s%N)
      awk -v t=$((end - start)) -v n=$n 'BEGIN { printf "%.3f\n", t / n / 1e6 }'
    done
  fi
}

printf '%-24s %10s %10s %10s %9s %9s\n' file flvinfo_ms ffprobe_ms mediainfo_ms ffprobe/x mediainfo/x
missed=0
for f in "${files[@]}"; do
  mapfile -t t < <(time_commands "$flvinfo $f" "ffprobe -v error -show_format -show_streams $f" \
    "mediainfo $f")
  read -r rp rm ok < <(awk -v a="${t[0]}" -v b="${t[1]}" -v c="${t[2]}" \
    'BEGIN { rp = b / a; rm = c / a; printf "%.1f %.1f %s\n", rp, rm, (rp >= 30 && rm >= 6) ? "ok" : "MISSED" }')
  [ "$ok" = ok ] || missed=1
  printf '%-24s %10s %10s %10s %9s %9s  %s\n' "$(basename "$f")" "${t[0]}" "${t[1]}" "${t[2]}" \
    "$rp" "$rm" "$ok"
done
exit $missed
