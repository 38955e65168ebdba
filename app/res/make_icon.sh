#!/usr/bin/env bash
# Draws the program's icon (a list of declared functions under a magnifier) at
# 16, 32, 48 and 64 pixels and packs the images into brasquellotherin.ico.
# Needs ImageMagick; the .ico it makes is committed, so builds do not.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

draw() {
  local size=$1
  # Coordinates are laid out on a 64-pixel grid and scaled.
  local s
  s=$(awk -v n="$size" 'BEGIN { printf "%.4f", n / 64 }')
  p() { awk -v s="$s" -v v="$1" 'BEGIN { printf "%.2f", v * s }'; }
  local stroke
  stroke=$(awk -v n="$size" 'BEGIN { w = n / 16; if (w < 1) w = 1; printf "%.2f", w }')
  local rows=""
  local y
  # Fewer, thicker rows where pixels are few.
  local ys="18 27 36 45"
  [ "$size" -le 16 ] && ys="20 32 44"
  for y in $ys; do
    rows+=" -fill '#2b6cb0' -draw 'rectangle $(p 14),$(p "$y") $(p 24),$(p $((y + 4)))'"
    rows+=" -fill '#9aa5b1' -draw 'rectangle $(p 27),$(p "$y") $(p 44),$(p $((y + 4)))'"
  done
  eval convert -size "${size}x${size}" xc:none \
    -fill "'#1f4e8c'" -draw "'roundrectangle $(p 2),$(p 2) $(p 61),$(p 61) $(p 10),$(p 10)'" \
    -fill "'#ffffff'" -draw "'roundrectangle $(p 9),$(p 9) $(p 50),$(p 55) $(p 4),$(p 4)'" \
    "$rows" \
    -stroke "'#f28c28'" -strokewidth "$(awk -v s="$stroke" 'BEGIN { printf "%.2f", s * 1.6 }')" \
    -draw "'line $(p 49),$(p 49) $(p 59),$(p 59)'" \
    -fill "'#fff4e0c0'" -strokewidth "$stroke" -draw "'circle $(p 42),$(p 42) $(p 42),$(p 30)'" \
    "PNG32:$work/icon-$size.png"
}

for size in 16 32 48 64; do draw "$size"; done
convert "$work/icon-16.png" "$work/icon-32.png" "$work/icon-48.png" "$work/icon-64.png" "$here/brasquellotherin.ico"
