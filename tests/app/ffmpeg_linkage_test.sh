#!/usr/bin/env bash
# The program opens FFmpeg's libraries itself once it runs: it must need none
# of them to start, and its dynamic symbol table must hold none of FFmpeg's
# functions, neither wanted nor offered. Offered ones would take the calls the
# libraries make between each other. A test program that links FFmpeg for
# calls of its own may want FFmpeg's functions, but offers none either.
# Usage: ffmpeg_linkage_test.sh --unlinked EXE... [--linked EXE...]
set -euo pipefail
ffmpeg_libs='lib(avformat|avcodec|avutil|avfilter|avdevice|swscale|swresample|postproc)\.so'
ffmpeg_syms='^(av_|avformat_|avcodec_|avio_|avfilter_|avutil_|avdevice_|sws_|swr_|swscale_|swresample_)'
mode=
failed=0
bad=0
fail() { echo "linkage: $*" >&2; failed=1; bad=1; }
checked=0
for arg in "$@"; do
  case $arg in
  --unlinked | --linked) mode=$arg; continue ;;
  esac
  [ -n "$mode" ] || { echo "usage: $0 --unlinked EXE... [--linked EXE...]" >&2; exit 2; }
  [ -f "$arg" ] || { fail "$arg does not exist"; continue; }
  checked=$((checked + 1))
  bad=0
  name=$(basename "$arg")
  needed=$(readelf -dW "$arg" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  [ -n "$needed" ] || fail "$name: readelf found no needed libraries at all"
  # Name (last column) of every symbol, with "U" in front when only wanted.
  syms=$(readelf --dyn-syms -W "$arg" |
    awk '$1 ~ /^[0-9]+:$/ && NF >= 8 {sub(/@.*/, "", $8); print ($7 == "UND" ? "U " : "D ") $8}')
  [ -n "$syms" ] || fail "$name: readelf found no dynamic symbols at all"
  offered=$(awk -v re="$ffmpeg_syms" '$1 == "D" && $2 ~ re {print $2}' <<<"$syms")
  [ -z "$offered" ] || fail "$name offers FFmpeg's functions: $(echo $offered | head -c 300)"
  libs=$(grep -E "$ffmpeg_libs" <<<"$needed" || true)
  wanted=$(awk -v re="$ffmpeg_syms" '$1 == "U" && $2 ~ re {print $2}' <<<"$syms")
  if [ "$mode" = --unlinked ]; then
    [ -z "$libs" ] || fail "$name needs $(echo $libs)"
    [ -z "$wanted" ] || fail "$name wants FFmpeg's functions: $(echo $wanted | head -c 300)"
  elif [ -z "$libs" ] || [ -z "$wanted" ]; then
    fail "$name was to link FFmpeg and want some of its functions"
  fi
  if [ "$bad" = 1 ]; then
    continue
  elif [ "$mode" = --unlinked ]; then
    echo "$name: $(wc -l <<<"$needed") libraries needed, none of FFmpeg's"
  else
    echo "$name: links FFmpeg, offers none of its functions"
  fi
done
[ "$checked" -gt 0 ] || { echo "no executable given" >&2; exit 2; }
exit $failed
