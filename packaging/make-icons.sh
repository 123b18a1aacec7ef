#!/usr/bin/env bash
# Makes the desktop icons (icons/spellsling-64.png, -128.png, -256.png) from the game's own icon
# capture of the enemy model, trimmed and centred on a transparent square. Run it from the checkout
# after a build, with ImageMagick installed: packaging/make-icons.sh [path/to/spellsling]
# The pictures it makes are committed; the build only installs them.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
exe="${1:-$here/../build/release/src/app/spellsling}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$exe" icons --out "$work/capture" --data-dir "$work/data" >/dev/null
capture="$(ls "$work"/capture/*.png | head -n 1)"
for size in 64 128 256; do
  inner=$((size * 15 / 16))
  convert "$capture" -trim +repage -resize "${inner}x${inner}" -background none -gravity center \
    -extent "${size}x${size}" -strip "$here/icons/spellsling-$size.png"
done
