#!/usr/bin/env bash
# Makes every sound of the game from nothing but sox's synthesiser (Debian: sox, libsox-fmt-all).
# Run from anywhere: content/sounds/make-sounds.sh. The .ogg files it writes are committed, so
# building or playing the game never needs sox.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Effects: mono, so the mixer can place them in the world, at 22.05 kHz, which keeps them bright
# enough and halves the decoding at start.
fx() { local out=$1; shift; sox -n -r 22050 -c 1 -C 4 "$out.ogg" "$@"; }

# Throws, one per spell: a whoosh whose colour says the spell.
fx throw-plain     synth 0.28 pinknoise band 900 600 fade q 0.02 0.28 0.2 norm -3
fx throw-leviosa   synth 0.45 pinknoise band 1400 900 tremolo 18 60 fade q 0.03 0.45 0.3 norm -3
fx throw-petrificus synth 0.32 brownnoise band 350 250 synth 0.32 sine mix 110 fade q 0.01 0.32 0.22 norm -3
fx throw-glacius   synth 0.36 whitenoise highpass 2500 synth 0.36 sine mix 2200-3300 fade q 0.01 0.36 0.3 norm -3
fx throw-incendio  synth 0.42 brownnoise band 700 500 tremolo 30 80 fade q 0.02 0.42 0.3 norm -3

# Hits: a dull thump on the body, a bright knock on the head.
fx hit-body   synth 0.16 brownnoise lowpass 500 synth 0.16 sine mix 95 fade q 0 0.16 0.13 norm -3
fx hit-head   synth 0.22 sine 880 synth 0.22 sine mix 1320 synth 0.22 brownnoise mix fade q 0 0.22 0.2 norm -3
fx knockdown  synth 0.35 brownnoise lowpass 250 synth 0.35 sine mix 60 fade q 0 0.35 0.3 norm -3
fx death      synth 0.6 sine 420-110 synth 0.6 brownnoise mix lowpass 1200 fade q 0.01 0.6 0.4 norm -3

# Spells taking hold.
fx freeze     synth 0.7 sine 1800-3600 synth 0.7 whitenoise mix highpass 1500 tremolo 24 40 fade q 0.02 0.7 0.4 norm -3
fx shatter    synth 0.45 whitenoise highpass 3000 tremolo 55 90 fade q 0 0.45 0.4 norm -3
fx burn       synth 0.9 brownnoise band 600 500 tremolo 13 70 fade q 0.05 0.9 0.5 norm -3
fx whirlwind  synth 1.0 pinknoise band 900 700 tremolo 7 60 flanger fade q 0.15 1.0 0.4 norm -3
fx obstacle-hit synth 0.18 square 190 lowpass 900 synth 0.18 brownnoise mix lowpass 1500 fade q 0 0.18 0.15 norm -3

# Progress and the level's end.
note() { sox -n -r 22050 -c 1 "$tmp/$1.wav" synth "$2" pluck "$3" fade q 0 "$2" "$4"; }
note z1 0.14 E5 0.1; note z2 0.45 B5 0.4
sox "$tmp/z1.wav" "$tmp/z2.wav" -C 4 zone-cleared.ogg norm -3
note w1 0.13 C5 0.1; note w2 0.13 E5 0.1; note w3 0.13 G5 0.1; note w4 0.8 C6 0.7
sox "$tmp/w1.wav" "$tmp/w2.wav" "$tmp/w3.wav" "$tmp/w4.wav" -C 4 win.ogg norm -3
note l1 0.3 G4 0.25; note l2 0.3 Eb4 0.25; note l3 0.9 C4 0.8
sox "$tmp/l1.wav" "$tmp/l2.wav" "$tmp/l3.wav" -C 4 loss.ogg norm -3

# The interface.
fx ui-press   synth 0.06 sine 1100 fade q 0 0.06 0.05 norm -3
sox -n -r 22050 -c 1 "$tmp/t1.wav" synth 0.04 sine 1500 fade q 0 0.04 0.03
sox -n -r 22050 -c 1 "$tmp/t2.wav" synth 0.05 sine 1900 fade q 0 0.05 0.04
sox "$tmp/t1.wav" "$tmp/t2.wav" -C 4 ui-toggle.ogg norm -3

# The music: four bars of plucked arpeggios over a bass, 4 s, made to loop end to start.
bar() {
  local name=$1 bass=$2; shift 2
  local parts=()
  local i=0
  for n in "$@"; do
    sox -n -r 22050 -c 1 "$tmp/$name-$i.wav" synth 0.25 pluck "$n" fade q 0 0.25 0.2
    parts+=("$tmp/$name-$i.wav"); i=$((i + 1))
  done
  sox "${parts[@]}" "$tmp/$name-top.wav"
  sox -n -r 22050 -c 1 "$tmp/$name-bass.wav" synth 1.0 triangle "$bass" fade q 0.02 1.0 0.3 gain -9
  sox -m -v 1 "$tmp/$name-top.wav" -v 1 "$tmp/$name-bass.wav" "$tmp/$name.wav"
}
bar b1 C3 C5 E5 G5 E5
bar b2 A2 A4 C5 E5 C5
bar b3 F2 F4 A4 C5 A4
bar b4 G2 G4 B4 D5 B4
sox "$tmp/b1.wav" "$tmp/b2.wav" "$tmp/b3.wav" "$tmp/b4.wav" -C 3 music-loop.ogg norm -3
