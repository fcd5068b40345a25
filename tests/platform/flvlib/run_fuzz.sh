#!/bin/sh
# Runs the FLV reader fuzzer for a bounded time over a fresh seed corpus: the
# generated media and the hand-made seeds. Fails when it finds a crash.
# Usage: run_fuzz.sh FUZZER SEEDS_TOOL FIXTURE_DIR WORK_DIR SECONDS
set -eu
fuzzer=$1 seeds=$2 fixtures=$3 work=$4 seconds=$5
rm -rf "$work"
mkdir -p "$work/corpus" "$work/seeds"
cp "$fixtures"/*.flv "$work/seeds/"
"$seeds" "$work/seeds"
# Inputs are cut at 64 KiB: a file's start is where the reader's logic is, and
# short inputs keep the run fast.
exec "$fuzzer" "$work/corpus" "$work/seeds" -max_total_time="$seconds" -max_len=65536 \
  -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/"
