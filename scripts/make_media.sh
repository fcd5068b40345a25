#!/usr/bin/env bash
# Makes the media fixtures with Debian's ffmpeg from its synthetic sources, so no
# test depends on a file of unknown origin. Usage: make_media.sh OUTDIR [SET]
# SET "test" (default) makes the small files the tests read; "bench" adds the
# large files only the benchmarks use; "demo" makes just the demo clip.
set -euo pipefail
out=$1
set=${2:-test}
mkdir -p "$out"
ff=(ffmpeg -hide_banner -loglevel error -y -nostdin)
# -bitexact keeps encoder version strings out, so files are the same on every run.
video() { echo "testsrc2=size=$1:rate=$2:duration=$3"; }
tone() { echo "sine=frequency=$1:sample_rate=$2:duration=$3"; }

make() { # name, then the ffmpeg arguments that make it
  local name=$1
  shift
  "${ff[@]}" "$@" -bitexact -f flv "$out/$name.tmp"
  mv "$out/$name.tmp" "$out/$name"
}

demo() {
  make demo.flv -f lavfi -i "$(video 640x360 25 8)" -f lavfi -i "$(tone 440 44100 8)" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 50 -c:a aac -b:a 96k -ac 2 -shortest
}

if [ "$set" = demo ]; then
  demo
  exit 0
fi

# Sorenson H.263 with MP3 stereo 44.1 kHz.
make h263_mp3.flv -f lavfi -i "$(video 320x240 25 3)" -f lavfi -i "$(tone 440 44100 3)" \
  -c:v flv -b:v 300k -g 25 -c:a libmp3lame -b:a 64k -ar 44100 -ac 2 -shortest
# H.263 with ADPCM mono 22.05 kHz.
make h263_adpcm.flv -f lavfi -i "$(video 176x144 15 3)" -f lavfi -i "$(tone 660 22050 3)" \
  -c:v flv -b:v 200k -c:a adpcm_swf -ar 22050 -ac 1 -shortest
# Screen Video, no sound.
make flashsv.flv -f lavfi -i "$(video 160x120 10 2)" -c:v flashsv -g 10
# Screen Video 2 with Nellymoser mono.
make flashsv2_nelly.flv -f lavfi -i "$(video 160x120 10 2)" -f lavfi -i "$(tone 500 22050 2)" \
  -c:v flashsv2 -g 10 -c:a nellymoser -ar 22050 -ac 1 -shortest
# H.264 with AAC stereo.
make h264_aac.flv -f lavfi -i "$(video 320x240 25 3)" -f lavfi -i "$(tone 440 44100 3)" \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 25 -c:a aac -b:a 64k -ac 2 -shortest
# H.264 with AAC mono 22.05 kHz: the audio tag's flags still say 44 kHz stereo.
make h264_aac_mono22k.flv -f lavfi -i "$(video 320x180 25 2)" -f lavfi -i "$(tone 440 22050 2)" \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -b:a 48k -ar 22050 -ac 1 -shortest
# Speex 16 kHz mono and PCM little-endian stereo, sound only.
make speex.flv -f lavfi -i "$(tone 300 16000 2)" -c:a libspeex -ar 16000 -ac 1
make pcm_s16le.flv -f lavfi -i "$(tone 300 11025 2)" -c:a pcm_s16le -ar 11025 -ac 2
# Without its onMetaData tag.
make nometa.flv -f lavfi -i "$(video 320x240 25 3)" -f lavfi -i "$(tone 440 44100 3)" \
  -c:v flv -b:v 300k -g 25 -c:a libmp3lame -b:a 64k -ar 44100 -ac 2 -shortest -flvflags no_metadata
# With a keyframe index in its metadata and a keyframe every second, for seeking.
make keyframes.flv -f lavfi -i "$(video 320x240 25 10)" -f lavfi -i "$(tone 440 44100 10)" \
  -c:v flv -b:v 200k -g 25 -c:a libmp3lame -b:a 64k -ac 2 -shortest -flvflags add_keyframe_index
# Ten seconds without an index, for seeking and playing to the end.
make h263_10s.flv -f lavfi -i "$(video 320x240 25 10)" -f lavfi -i "$(tone 440 44100 10)" \
  -c:v flv -b:v 200k -g 25 -c:a libmp3lame -b:a 64k -ac 2 -shortest
# A live stream as a relay sends it: no length and no index.
make live_10s.flv -f lavfi -i "$(video 320x240 25 10)" -f lavfi -i "$(tone 440 44100 10)" \
  -c:v flv -b:v 200k -g 25 -c:a libmp3lame -b:a 64k -ac 2 -shortest -flvflags no_metadata

# Long enough to be left between its first and its last ten seconds (resume).
make resume_30s.flv -f lavfi -i "$(video 160x120 5 30)" -f lavfi -i "$(tone 440 22050 30)" \
  -c:v flv -b:v 40k -g 10 -c:a libmp3lame -b:a 32k -ar 22050 -ac 1 -shortest
# Enhanced FLV (FourCC codec ids) and HEVC under codec id 12: ffmpeg makes the
# streams in MP4, and our own tool (OV_ENHANCED_FLV_TOOL) wraps their packets
# into FLV tags, since no FLV writer here knows them. Small and short.
mp4() { # name, then the ffmpeg arguments that make it
  local name=$1
  shift
  "${ff[@]}" "$@" -bitexact -f mp4 "$out/$name.tmp"
  mv "$out/$name.tmp" "$out/$name"
}
if [ -n "${OV_ENHANCED_FLV_TOOL:-}" ]; then
  x265=(-c:v libx265 -preset ultrafast -x265-params log-level=error:bframes=2 -pix_fmt yuv420p -g 10)
  mp4 src_hevc_opus.mp4 -f lavfi -i "$(video 160x120 10 2)" -f lavfi -i "$(tone 440 48000 2)" \
    "${x265[@]}" -c:a libopus -b:a 32k -ac 2 -shortest
  mp4 src_hevc_aac.mp4 -f lavfi -i "$(video 160x120 10 2)" -f lavfi -i "$(tone 440 22050 2)" \
    "${x265[@]}" -c:a aac -b:a 32k -ar 22050 -ac 1 -shortest
  mp4 src_hevc_eac3.mp4 -f lavfi -i "$(video 160x120 10 2)" -f lavfi -i "$(tone 440 48000 2)" \
    "${x265[@]}" -c:a eac3 -b:a 96k -ac 2 -shortest
  mp4 src_av1_flac.mp4 -f lavfi -i "$(video 160x120 10 2)" -f lavfi -i "$(tone 440 44100 2)" \
    -c:v libaom-av1 -cpu-used 8 -b:v 100k -g 10 -pix_fmt yuv420p -c:a flac -ac 2 -strict -2 -shortest
  mp4 src_vp9_ac3.mp4 -f lavfi -i "$(video 160x120 10 2)" -f lavfi -i "$(tone 440 48000 2)" \
    -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 100k -g 10 -pix_fmt yuv420p \
    -c:a ac3 -b:a 96k -ac 2 -shortest
  # Sizes the sequence headers must crop or spell out: odd HEVC and AV1
  # sizes, VP9 4:4:4; picture only, one second.
  mp4 src_hevc_318x238.mp4 -f lavfi -i "$(video 318x238 10 1)" "${x265[@]}"
  mp4 src_av1_322x242.mp4 -f lavfi -i "$(video 322x242 10 1)" -c:v libaom-av1 -cpu-used 8 \
    -b:v 100k -pix_fmt yuv420p
  mp4 src_vp9_330x250.mp4 -f lavfi -i "$(video 330x250 10 1)" -c:v libvpx-vp9 -deadline realtime \
    -cpu-used 8 -b:v 100k -pix_fmt yuv444p
  enh=("$OV_ENHANCED_FLV_TOOL")
  for s in hevc_318x238 av1_322x242 vp9_330x250; do
    "${enh[@]}" --no-metadata "$out/src_$s.mp4" "$out/$s.flv"
  done
  "${enh[@]}" --no-metadata --video codec12 "$out/src_hevc_318x238.mp4" "$out/hevc12_318x238.flv"
  "${enh[@]}" "$out/src_hevc_opus.mp4" "$out/hevc_opus.flv"
  "${enh[@]}" --video codec12 --audio legacy "$out/src_hevc_aac.mp4" "$out/hevc12_aac.flv"
  "${enh[@]}" "$out/src_hevc_eac3.mp4" "$out/hevc_eac3.flv"
  "${enh[@]}" --no-metadata "$out/src_av1_flac.mp4" "$out/av1_flac.flv"
  "${enh[@]}" "$out/src_vp9_ac3.mp4" "$out/vp9_ac3.flv"
  "${enh[@]}" --video multitrack --audio multitrack "$out/src_hevc_opus.mp4" "$out/multitrack.flv"
  # The same picture and sound in MP4 and Matroska named .flv, as old
  # downloads often are.
  cp "$out/src_hevc_aac.mp4" "$out/mp4_named.flv"
  "${ff[@]}" -i "$out/src_vp9_ac3.mp4" -c copy -bitexact -f matroska "$out/mkv_named.flv.tmp"
  mv "$out/mkv_named.flv.tmp" "$out/mkv_named.flv"
fi
# Two files joined into one, as concatenating downloads makes them: the
# second starts its time stamps at zero again.
cat "$out/h263_mp3.flv" "$out/h263_mp3.flv" >"$out/joined.flv.tmp"
mv "$out/joined.flv.tmp" "$out/joined.flv"
# Cut off in the middle of a tag.
head -c 40000 "$out/h263_mp3.flv" >"$out/truncated.flv.tmp"
mv "$out/truncated.flv.tmp" "$out/truncated.flv"
# Not FLV at all, and empty.
printf 'this is not a flash video file\n' >"$out/notflv.flv"
: >"$out/empty.flv"

if [ "$set" = bench ]; then
  # 640x360 H.264 for playback cost, and a 600-second file for the reader.
  make h264_640x360.flv -f lavfi -i "$(video 640x360 25 30)" -f lavfi -i "$(tone 440 44100 30)" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 50 -c:a aac -b:a 96k -ac 2 -shortest
  # The sizes the playback goals are set at: a small Flash Video picture,
  # 1080p at 30 and 720p at 60 pictures a second (640x360 is the file above).
  make h264_320x240.flv -f lavfi -i "$(video 320x240 25 20)" -f lavfi -i "$(tone 440 44100 20)" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 50 -c:a aac -b:a 64k -ac 2 -shortest
  make h264_1080p30.flv -f lavfi -i "$(video 1920x1080 30 20)" -f lavfi -i "$(tone 440 44100 20)" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 60 -c:a aac -b:a 128k -ac 2 -shortest
  make h264_720p60.flv -f lavfi -i "$(video 1280x720 60 20)" -f lavfi -i "$(tone 440 44100 20)" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 120 -c:a aac -b:a 128k -ac 2 -shortest
  make long_600s.flv -f lavfi -i "$(video 160x120 5 600)" -f lavfi -i "$(tone 440 22050 600)" \
    -c:v flv -b:v 50k -g 50 -c:a libmp3lame -b:a 32k -ar 22050 -ac 1 -shortest
  make long_600s_nometa.flv -f lavfi -i "$(video 160x120 5 600)" -f lavfi -i "$(tone 440 22050 600)" \
    -c:v flv -b:v 50k -g 50 -c:a libmp3lame -b:a 32k -ar 22050 -ac 1 -shortest -flvflags no_metadata
  # What converting to MP4 is timed on: a long H.264/AAC file that is copied,
  # and a minute of Sorenson and MP3 whose picture is encoded.
  make long_720p_600s.flv -f lavfi -i "$(video 1280x720 25 600)" -f lavfi -i "$(tone 440 44100 600)" \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 50 -c:a aac -b:a 128k -ac 2 -shortest
  make sorenson_60s.flv -f lavfi -i "$(video 320x240 25 60)" -f lavfi -i "$(tone 440 44100 60)" \
    -c:v flv -b:v 400k -g 50 -c:a libmp3lame -b:a 96k -ac 2 -shortest
  # Today's FLV for playback cost: 1280x720 HEVC and AV1 with AAC, wrapped
  # into Enhanced FLV by our own tool; the peers, whose FLV reader knows
  # neither, play the same streams in MP4.
  if [ -n "${OV_ENHANCED_FLV_TOOL:-}" ]; then
    mp4 hevc_1280x720.mp4 -f lavfi -i "$(video 1280x720 25 30)" -f lavfi -i "$(tone 440 44100 30)" \
      -c:v libx265 -preset ultrafast -x265-params log-level=error -pix_fmt yuv420p -g 50 \
      -c:a aac -b:a 96k -ac 2 -shortest
    mp4 av1_1280x720.mp4 -f lavfi -i "$(video 1280x720 25 30)" -f lavfi -i "$(tone 440 44100 30)" \
      -c:v libaom-av1 -cpu-used 8 -row-mt 1 -b:v 1500k -g 50 -pix_fmt yuv420p \
      -c:a aac -b:a 96k -ac 2 -shortest
    "$OV_ENHANCED_FLV_TOOL" --audio legacy "$out/hevc_1280x720.mp4" "$out/hevc_1280x720.flv"
    "$OV_ENHANCED_FLV_TOOL" --audio legacy "$out/av1_1280x720.mp4" "$out/av1_1280x720.flv"
  fi
fi
