#!/usr/bin/env bash
# Renders the brand mark into the icon files under ui/public/. The PNGs and the
# ICO are committed; run this only after changing the mark.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$here/../public"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

abyss="#070F1C"
# The ring of the Q: an arc around (248,240), radius 130, open at the lower
# right where the tail passes. Drawn as short segments because ImageMagick's
# own SVG renderer mangles arc commands.
ring_points() {
  awk 'BEGIN { pi = atan2(0, -1); for (a = 80; a <= 372; a += 4) printf "%.1f,%.1f ", 248 + 130 * cos(a * pi / 180), 240 + 130 * sin(a * pi / 180) }'
}
# The mark alone, centred on (256,256) of a 512 canvas at the given scale.
mark() {
  local scale="$1"
  cat <<SVG
  <g transform="translate(256 256) scale($scale) translate(-251 -244)">
    <polyline points="$(ring_points)" fill="none" stroke="#2EE6A8" stroke-width="50" stroke-linecap="round" stroke-linejoin="round"/>
    <line x1="270" y1="264" x2="384" y2="378" stroke="#5CF1C0" stroke-width="50" stroke-linecap="round"/>
  </g>
SVG
}
# Rounded tile: for favicons, the logo and the ordinary app icons.
tile() {
  cat <<SVG
<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 512 512">
  <rect x="0" y="0" width="512" height="512" rx="112" ry="112" fill="$abyss"/>
  <rect x="8" y="8" width="496" height="496" rx="106" ry="106" fill="none" stroke="#13253F" stroke-width="6"/>
$(mark "$1")
</svg>
SVG
}
# Full-bleed square: platforms that cut their own shape (maskable, Apple).
bleed() {
  cat <<SVG
<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 512 512">
  <rect x="0" y="0" width="512" height="512" fill="$abyss"/>
$(mark "$1")
</svg>
SVG
}

tile 1 >"$here/logo.svg"
tile 1.08 >"$tmp/small.svg"     # bolder at favicon sizes
bleed 0.72 >"$tmp/maskable.svg"  # inside the 80 % safe circle
bleed 0.86 >"$tmp/apple.svg"

# A 128-colour palette (with alpha, no dithering) looks the same as full colour
# for this flat artwork at a third of the size.
render() { convert -background none -density 96 "$1" -resize "$2x$2" -depth 8 +dither -colors 128 -strip "png:$3"; }
render "$here/logo.svg" 256 "$out/logo.png"
render "$here/logo.svg" 192 "$out/pwa-192.png"
render "$here/logo.svg" 512 "$out/pwa-512.png"
render "$here/logo.svg" 192 "$out/favicon-192.png"
render "$tmp/small.svg" 32 "$out/favicon-32.png"
render "$tmp/maskable.svg" 512 "$out/pwa-maskable-512.png"
render "$tmp/apple.svg" 180 "$out/apple-touch-icon.png"
for s in 16 32 48; do render "$tmp/small.svg" "$s" "$tmp/fav-$s.png"; done
convert "$tmp/fav-16.png" "$tmp/fav-32.png" "$tmp/fav-48.png" "$out/favicon.ico"
echo "icons written to $out"
