#!/usr/bin/env bash
# Media for the reader's tag paths: no metadata, so every value must come from
# the tags, in the shapes the main fixtures do not have (custom H.263 sizes,
# H.264 4:2:2, 4:4:4, monochrome and interlaced, MP3 rates the flags cannot
# say, Nellymoser's fixed-rate ids, 8-bit PCM, AAC at odd rates).
# Usage: make_odd_media.sh OUTDIR
set -euo pipefail
out=$1
mkdir -p "$out"
ff=(ffmpeg -hide_banner -loglevel error -y -nostdin)
video() { echo "testsrc2=size=$1:rate=25:duration=1"; }
tone() { echo "sine=frequency=440:sample_rate=$1:duration=1"; }
make() {
  local name=$1
  shift
  "${ff[@]}" "$@" -bitexact -flvflags no_metadata -f flv "$out/$name.tmp"
  mv "$out/$name.tmp" "$out/$name"
}
x264=(-c:v libx264 -preset ultrafast)
make h263_200x150.flv -f lavfi -i "$(video 200x150)" -c:v flv
make h263_400x300.flv -f lavfi -i "$(video 400x300)" -c:v flv
make h264_422.flv -f lavfi -i "$(video 318x238)" "${x264[@]}" -pix_fmt yuv422p
make h264_444.flv -f lavfi -i "$(video 322x242)" "${x264[@]}" -pix_fmt yuv444p
make h264_gray.flv -f lavfi -i "$(video 320x240)" "${x264[@]}" -pix_fmt gray
make h264_interlaced.flv -f lavfi -i "$(video 320x240)" "${x264[@]}" -pix_fmt yuv420p \
  -flags +ildct+ilme -x264-params interlaced=1
make mp3_48k.flv -f lavfi -i "$(tone 48000)" -c:a libmp3lame -ac 2
make mp3_22k_mono.flv -f lavfi -i "$(tone 22050)" -c:a libmp3lame -ac 1
make mp3_11k.flv -f lavfi -i "$(tone 11025)" -c:a libmp3lame -ac 2
make nelly16k.flv -f lavfi -i "$(tone 16000)" -c:a nellymoser -ac 1
make nelly8k.flv -f lavfi -i "$(tone 8000)" -c:a nellymoser -ac 1
make pcm_u8.flv -f lavfi -i "$(tone 44100)" -c:a pcm_u8 -ac 1
make adpcm_44k.flv -f lavfi -i "$(tone 44100)" -c:a adpcm_swf -ac 2
make aac_48k.flv -f lavfi -i "$(tone 48000)" -c:a aac -ac 2
make aac_8k_mono.flv -f lavfi -i "$(tone 8000)" -c:a aac -ac 1
