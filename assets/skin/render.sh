#!/usr/bin/env bash
# Renders every skin picture and the application icon from the SVG sources in
# src/ (and ../icons/): each skin picture at 1x and as its @2x twin, the
# icon at the hicolor sizes. The PNG files are committed, so only a change of
# a source needs this; the build never runs it. Needs rsvg-convert
# (librsvg2-bin) and the DejaVu fonts, both installed by scripts/setup.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$here/src
states=$src/states
icons=$(cd "$here/../icons" && pwd)

# render SVG NAME [CSS]: NAME.png at the source's size, NAME@2x.png at twice it.
render() {
  local svg=$1 name=$2 style=()
  if [ $# -ge 3 ]; then style=(-s "$3"); fi
  rsvg-convert "${style[@]}" "$svg" -o "$here/$name.png"
  rsvg-convert "${style[@]}" -z 2 "$svg" -o "$here/$name@2x.png"
}

render "$src/frame.svg" frame
render "$src/dialog.svg" dialog
render "$src/menubar.svg" menubar
render "$src/logo.svg" logo
render "$src/about.svg" about

for state in normal hot down; do
  for button in min max restore close; do
    render "$src/$button.svg" "${button}_$state" "$states/caption_$state.css"
  done
  for menu in file view control favorites help; do
    render "$src/menu_$menu.svg" "menu_${menu}_$state" "$states/menu_$state.css"
  done
  for side in left right; do
    render "$src/pl_$side.svg" "pl_${side}_$state" "$states/pl_$state.css"
  done
done

# The icon: small sizes from the pixel-fitted cut, the rest from the full one.
rsvg-convert -w 256 -h 256 "$icons/orlanview.svg" -o "$here/icon.png"
rsvg-convert -w 512 -h 512 "$icons/orlanview.svg" -o "$here/icon@2x.png"
for n in 16 22 24 32 48 64 128 256; do
  source=$icons/orlanview.svg
  if [ "$n" -le 24 ]; then source=$icons/orlanview-small.svg; fi
  mkdir -p "$icons/hicolor/${n}x$n/apps"
  rsvg-convert -w "$n" -h "$n" "$source" -o "$icons/hicolor/${n}x$n/apps/orlanview.png"
done
mkdir -p "$icons/hicolor/scalable/apps"
cp "$icons/orlanview.svg" "$icons/hicolor/scalable/apps/orlanview.svg"
