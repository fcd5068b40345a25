#!/usr/bin/env bash
# flvplay --quit-at-end ends by itself, with a non-zero status and the reason,
# when the media cannot be played: scripts and benchmarks need no timeout of
# their own.
# Usage: flvplay_cannot_play.sh FLVPLAY
set -euo pipefail
flvplay=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/flvplay_cannot_play.XXXXXX")
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
head -c 4096 /dev/zero | tr '\0' 'x' >"$work/garbage.flv"
printf 'FLV\001\005\000\000\000\011\000\000\000\000' >"$work/header-only.flv"
status=0
for media in "$work/missing.flv" "$work/garbage.flv" "$work/header-only.flv"; do
  for mode in --quit-at-end "--screenshot=$work/shot.png"; do
    rc=0
    out=$(timeout 60 "$flvplay" --no-audio "$mode" "$media" 2>&1) || rc=$?
    if [ "$rc" -eq 124 ]; then
      echo "FAIL: flvplay $mode $(basename "$media") did not end by itself"
      status=1
    elif [ "$rc" -eq 0 ]; then
      echo "FAIL: flvplay $mode $(basename "$media") ended with status 0"
      status=1
    elif ! grep -q "^flvplay: cannot play" <<<"$out"; then
      echo "FAIL: flvplay $mode $(basename "$media") did not say why: $out"
      status=1
    else
      echo "ok: $mode $(basename "$media"): status $rc: $(grep '^flvplay: cannot play' <<<"$out")"
    fi
  done
done
exit $status
