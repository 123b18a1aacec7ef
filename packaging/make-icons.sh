#!/usr/bin/env bash
# Makes the smaller desktop icons (content/icons/spellsling-64.png and -128.png) from the game's
# icon, content/icons/spellsling.png (256 x 256, from the game's own icon capture; see the README
# beside it). Run it after that picture changes, with ImageMagick installed:
#   packaging/make-icons.sh
# The pictures it makes are committed; the build only installs them.
set -euo pipefail
icons="$(cd "$(dirname "${BASH_SOURCE[0]}")/../content/icons" && pwd)"
for size in 64 128; do
  convert "$icons/spellsling.png" -filter Lanczos -resize "${size}x${size}" -strip "$icons/spellsling-$size.png"
done
