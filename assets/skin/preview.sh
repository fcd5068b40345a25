#!/usr/bin/env bash
# Draws the skin for a look at it, at 1x and 2x, into OUT (default
# /tmp/ov-skin-preview): contact.png / contact@2x.png, every picture on one
# sheet; mock.png / mock@2x.png, a 565 x 423 main window (frame, logo,
# caption buttons, menu bar, playlist toggle and panel) beside a 400 x 160
# dialog, put together the way the program does: corners copied, edges
# stretched pixel by pixel, the centre left alone. Needs ImageMagick.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-/tmp/ov-skin-preview}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# nine PICTURE W H IL IR IT IB SCALE BASE: frame pieces 0-7 of PICTURE
# (its insets at 1x) stretched onto the W x H (1x) image BASE, in place.
nine() {
  local pic=$1 w=$2 h=$3 il=$4 ir=$5 it=$6 ib=$7 s=$8 base=$9
  local pw ph
  pw=$(identify -format %w "$pic"); ph=$(identify -format %h "$pic")
  il=$((il * s)); ir=$((ir * s)); it=$((it * s)); ib=$((ib * s)); w=$((w * s)); h=$((h * s))
  # source rectangle (x y w h) and target rectangle for each piece
  local pieces=(
    "0 0 $il $it  0 0 $il $it"
    "$((pw - ir)) 0 $ir $it  $((w - ir)) 0 $ir $it"
    "0 $((ph - ib)) $il $ib  0 $((h - ib)) $il $ib"
    "$((pw - ir)) $((ph - ib)) $ir $ib  $((w - ir)) $((h - ib)) $ir $ib"
    "$il 0 $((pw - il - ir)) $it  $il 0 $((w - il - ir)) $it"
    "0 $it $il $((ph - it - ib))  0 $it $il $((h - it - ib))"
    "$((pw - ir)) $it $ir $((ph - it - ib))  $((w - ir)) $it $ir $((h - it - ib))"
    "$il $((ph - ib)) $((pw - il - ir)) $ib  $il $((h - ib)) $((w - il - ir)) $ib"
  )
  local p sx sy sw sh tx ty tw th
  for p in "${pieces[@]}"; do
    read -r sx sy sw sh tx ty tw th <<<"$p"
    convert "$pic" -crop "${sw}x${sh}+${sx}+${sy}" +repage -sample "${tw}x${th}!" "$tmp/piece.png"
    convert "$base" "$tmp/piece.png" -geometry "+${tx}+${ty}" -composite "$base"
  done
}

# put BASE PICTURE X Y SCALE [W H]: PICTURE at (X, Y) (1x), sampled to W x H if given.
put() {
  local base=$1 pic=$2 x=$3 y=$4 s=$5
  if [ $# -ge 7 ]; then
    convert "$pic" -sample "$(($6 * s))x$(($7 * s))!" "$tmp/put.png"
    pic=$tmp/put.png
  fi
  convert "$base" "$pic" -geometry "+$((x * s))+$((y * s))" -composite "$base"
}

mock() {
  local s=$1 sfx=$2 pic
  pic() { if [ "$s" = 2 ]; then echo "$here/$1@2x.png"; else echo "$here/$1.png"; fi; }
  local win=$tmp/win.png dlg=$tmp/dlg.png
  # the video area is black; the playlist panel is 136 wide in 64,64,64
  convert -size $((565 * s))x$((423 * s)) xc:black "$win"
  convert "$win" -fill 'rgb(64,64,64)' -draw "rectangle $(((560 - 136) * s)),$((64 * s)) $((560 * s - 1)),$(((423 - 47) * s - 1))" "$win"
  nine "$(pic frame)" 565 423 5 5 38 47 "$s" "$win"
  put "$win" "$(pic menubar)" 5 38 "$s" 555 26
  local lefts=(10 49 96 151 223) names=(file view control favorites help) i
  for i in 0 1 2 3 4; do
    local state=normal
    if [ $i = 1 ]; then state=hot; fi
    if [ $i = 3 ]; then state=down; fi
    put "$win" "$(pic "menu_${names[$i]}_$state")" $((5 + lefts[i])) 42 "$s"
  done
  put "$win" "$(pic pl_left_normal)" $((5 + 560 - 136 - 5 - 32)) 42 "$s"
  put "$win" "$(pic logo)" 5 5 "$s"
  put "$win" "$(pic min_normal)" 496 10 "$s"
  put "$win" "$(pic max_hot)" 518 10 "$s"
  put "$win" "$(pic close_normal)" 540 10 "$s"

  convert -size $((400 * s))x$((160 * s)) xc:'rgb(45,45,45)' "$dlg"
  nine "$(pic dialog)" 400 160 5 5 38 6 "$s" "$dlg"
  put "$dlg" "$(pic logo)" 5 6 "$s"
  put "$dlg" "$(pic close_hot)" 376 10 "$s"

  convert -size $((1010 * s))x$((443 * s)) xc:'rgb(120,120,120)' \
    "$win" -geometry +$((10 * s))+$((10 * s)) -composite \
    "$dlg" -geometry +$((600 * s))+$((10 * s)) -composite \
    "$here/about$sfx.png" -geometry +$((600 * s))+$((200 * s)) -composite "$out/mock$sfx.png"
}

contact() {
  local sfx=$1 rows=() group f
  for group in "frame dialog menubar logo" "about icon" \
    "min_normal min_hot min_down max_normal max_hot max_down restore_normal restore_hot restore_down close_normal close_hot close_down" \
    "menu_file_normal menu_view_normal menu_control_normal menu_favorites_normal menu_help_normal pl_left_normal pl_right_normal" \
    "menu_file_hot menu_view_hot menu_control_hot menu_favorites_hot menu_help_hot pl_left_hot pl_right_hot" \
    "menu_file_down menu_view_down menu_control_down menu_favorites_down menu_help_down pl_left_down pl_right_down"; do
    local files=()
    for f in $group; do files+=("$here/$f$sfx.png"); done
    convert "${files[@]}" -bordercolor 'rgb(120,120,120)' -border 6 -background 'rgb(120,120,120)' -gravity center +append "$tmp/row${#rows[@]}.png"
    rows+=("$tmp/row${#rows[@]}.png")
  done
  convert "${rows[@]}" -background 'rgb(120,120,120)' -gravity west -append "$out/contact$sfx.png"
}

contact ""
contact "@2x"
mock 1 ""
mock 2 "@2x"
echo "$out"
