#!/usr/bin/env bash
# Writes tests/image/fixtures/scan_like.jpg, a page the way a scanner hands
# it over, made by GraphicsMagick rather than by the tests' own writer:
# yellowed paper with grain, the scanner's dark bed along the left edge,
# lines of text, a picture, a page number in the bottom margin, and JPEG
# compression at quality 60. ContentBoxTest.cpp knows where the ink is:
# the boxes drawn below (x from 130 to 830, y from 96 to 1158).
#   tests/image/make_scan_fixture.sh      (needs GraphicsMagick's gm)
set -euo pipefail
out="$(dirname "$0")/fixtures/scan_like.jpg"

draw=()
# Twenty lines of text, strokes of 2 pixels in words, 40 pixels apart.
for line in $(seq 0 19); do
  y=$((96 + line * 40))
  x=130
  while [ $x -lt 800 ]; do
    draw+=(-draw "rectangle $x,$y $((x + 1)),$((y + 17))")
    draw+=(-draw "rectangle $x,$((y + 8)) $((x + 9)),$((y + 9))")
    x=$((x + 12))
  done
  draw+=(-draw "rectangle 820,$y 830,$((y + 17))")
done
# A picture with a frame.
draw+=(-draw "rectangle 200,900 760,1080")
# The page number.
draw+=(-draw "rectangle 440,1140 443,1158" -draw "rectangle 450,1140 458,1143" -draw "rectangle 455,1140 458,1158")

gm convert -size 900x1260 xc:'#e8e0cc' \
  -fill '#2a2622' "${draw[@]}" \
  -fill '#9a8a70' -draw "rectangle 230,930 730,1050" \
  -fill '#222222' -draw "rectangle 0,0 47,1259" \
  +noise Gaussian -blur 0x0.6 \
  -quality 60 -sampling-factor 2x2 "$out"
echo "wrote $out"
