#!/usr/bin/env bash
# End to end over the desktop's media-player interface: the real program on a
# private session bus under a real X server, driven with playerctl and dbus-send
# as a media key or a sound applet would. Play-pause pauses a playing file (the picture
# stops), the metadata names the file and its length, a URI of another scheme
# is refused, the volume can be set, and Quit ends the program.
# Usage: e2e_mpris.sh ORLANVIEW FIXTURE   (runs itself under dbus-run-session and xvfb-run)
set -euo pipefail
if [ -z "${OV_E2E_PRIVATE_BUS:-}" ]; then
  export OV_E2E_PRIVATE_BUS=1
  exec dbus-run-session -- "$0" "$@"
fi
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi
. "$(dirname "$0")/e2e_common.sh"

name=org.mpris.MediaPlayer2.orlanview
path=/org/mpris/MediaPlayer2
player=org.mpris.MediaPlayer2.Player

call() { dbus-send --session --print-reply --dest=$name $path "$@"; }
prop() { call org.freedesktop.DBus.Properties.Get string:$player "string:$1"; }
status() { prop PlaybackStatus | sed -n 's/.*string "\(.*\)"/\1/p'; }
wait_status() {
  for _ in $(seq 100); do
    [ "$(status)" = "$1" ] && return 0
    sleep 0.1
  done
  e2e_fail "PlaybackStatus never became $1 (it is $(status))"
}

e2e_prepare "$1"
e2e_start "$2"
for _ in $(seq 100); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:$name 2>/dev/null | grep -q "boolean true" && break
  sleep 0.1
done
call org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2 string:Identity \
  | grep -q '"Orlan View"' || e2e_fail "no media-player interface on the bus"

e2e_picture_moves || e2e_fail "the picture never moved"
wait_status Playing

# What the desktop shows of the track: its file name and its length (the
# fixture lasts ten seconds and a few milliseconds), in microseconds.
meta=$(prop Metadata)
echo "$meta" | grep -A1 '"xesam:title"' | grep -q "string \"$(basename "$2")\"" \
  || e2e_fail "no title in the metadata: $meta"
length=$(echo "$meta" | grep -A1 '"mpris:length"' | sed -n 's/.*int64 \([0-9]*\).*/\1/p')
[ -n "$length" ] && [ "$length" -ge 9900000 ] && [ "$length" -le 10200000 ] \
  || e2e_fail "mpris:length is '${length}': $meta"
echo "$meta" | grep -A1 '"xesam:url"' | grep -q 'string "file:///' \
  || e2e_fail "no file URL in the metadata: $meta"

# Play-pause, as the desktop's media key sends it through playerctl, pauses
# it: the status says so and the picture stands still (once the on-screen
# "Pause" has gone).
[ "$(playerctl --player=orlanview status)" = Playing ] || e2e_fail "playerctl does not see it playing"
playerctl --player=orlanview play-pause
wait_status Paused
[ "$(playerctl --player=orlanview status)" = Paused ] || e2e_fail "playerctl does not see it paused"
e2e_picture_still || e2e_fail "the picture still moves after PlayPause"

# A scheme other than file:// and http:// is refused with an error, and
# nothing else is opened.
if out=$(call $player.OpenUri string:ftp://example.invalid/x.flv 2>&1); then
  e2e_fail "OpenUri of ftp:// was taken: $out"
fi
echo "$out" | grep -q InvalidArgs || e2e_fail "OpenUri refused without InvalidArgs: $out"
prop Metadata | grep -q "string \"$(basename "$2")\"" || e2e_fail "the track changed"
[ "$(status)" = Paused ] || e2e_fail "the player left Paused after a refused OpenUri"

# The volume is read and written over the bus.
call org.freedesktop.DBus.Properties.Set string:$player string:Volume variant:double:0.5 >/dev/null
prop Volume | grep -q "double 0.5" || e2e_fail "Volume is $(prop Volume)"

# Quit ends the program.
call org.mpris.MediaPlayer2.Quit >/dev/null
e2e_wait_exit "Quit"
echo "paused over the bus, metadata, refused URI, volume, quit"
