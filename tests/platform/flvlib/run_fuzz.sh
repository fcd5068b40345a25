#!/bin/sh
# Runs the FLV reader fuzzer for a bounded time over a fresh seed corpus: the
# generated media and the hand-made seeds. Fails when it finds a crash.
# Usage: run_fuzz.sh FUZZER SEEDS_TOOL WORK_DIR SECONDS MEDIA_DIR...
set -eu
fuzzer=$1 seeds=$2 work=$3 seconds=$4
shift 4
rm -rf "$work"
mkdir -p "$work/corpus" "$work/seeds"
n=0
for dir in "$@"; do
  for f in "$dir"/*.flv; do
    n=$((n + 1))
    cp "$f" "$work/seeds/media_${n}_$(basename "$f")"
  done
done
"$seeds" "$work/seeds"
# Inputs are cut at 64 KiB: a file's start is where the reader's logic is, and
# short inputs keep the run fast.
exec "$fuzzer" "$work/corpus" "$work/seeds" -max_total_time="$seconds" -max_len=65536 \
  -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/"
