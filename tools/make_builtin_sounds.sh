#!/bin/sh
# Synthesises the three built-in sound effects into resources/sounds (48 kHz, 16-bit, mono): filtered noise
# under an envelope that peaks where each sound's summary says. The files are checked in; run this again only
# to change them. Needs sox. -R keeps sox's noise repeatable, so a re-run gives the same bytes.
set -eu
out="${1:-$(dirname "$0")/../resources/sounds}"
mkdir -p "$out"
command -v sox >/dev/null || { echo "make_builtin_sounds.sh: sox is needed (apt-get install sox)" >&2; exit 1; }

# Each envelope rises linearly to its loudest point and falls linearly to silence at the end.
# A soft, airy swell that sweeps upward: pink noise ring-modulated by a rising sine, in a wide band, loudest at
# 0.46 s, silent by 0.90 s.
sox -R -n -r 48000 -b 16 -c 1 "$out/card-whoosh-in.wav" \
  synth 0.90 pinknoise synth 0.90 sine amod 250-900 gain -6 \
  sinc 300-3500 fade t 0.46 0.90 0.44 norm -6

# Its sibling, a touch brighter and lighter: a higher band, loudest at 0.40 s, silent by 0.80 s.
sox -R -n -r 48000 -b 16 -c 1 "$out/card-whoosh-out.wav" \
  synth 0.80 pinknoise synth 0.80 sine amod 900-400 gain -6 \
  sinc 600-6000 fade t 0.40 0.80 0.40 norm -7

# A quick light swoosh: white noise in a high band, loudest at 0.39 s and silent by 0.65 s.
sox -R -n -r 48000 -b 16 -c 1 "$out/swoosh.wav" \
  synth 0.65 whitenoise gain -6 sinc 1500-8000 fade t 0.39 0.65 0.26 norm -9
