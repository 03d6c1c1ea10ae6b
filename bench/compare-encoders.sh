#!/usr/bin/env bash
# Encode speed of the export's writers against the command-line encoders (flac -5, lame -b 320,
# oggenc -q 6) on the same five minutes of audio, and a check that files exported through the
# command-line render decode with the reference decoders (flac -t, mpg123, oggdec).
# Needs a built tree (KELV_BUILD_DIR, default build) and scripts/setup.sh's encoder tools.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KELV_BUILD_DIR:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/app/Tavlen" --render "$work/song.wav" --seconds 300 >/dev/null

millis() { echo $(( $(date +%s%N) / 1000000 )); }
time_ms() {
  local start
  start=$(millis)
  "$@" >/dev/null 2>&1
  echo $(( $(millis) - start ))
}

declare -A reference
command -v flac >/dev/null && reference[flac]=$(time_ms flac -5 -f -o "$work/ref.flac" "$work/song.wav")
command -v lame >/dev/null && reference[mp3]=$(time_ms lame -b 320 "$work/song.wav" "$work/ref.mp3")
command -v oggenc >/dev/null && reference[ogg]=$(time_ms oggenc -q 6 -o "$work/ref.ogg" "$work/song.wav")

KELV_BENCH_WAV="$work/song.wav" "$build/bench/kelv_bench" --benchmark_filter='EncodeFiveMinutes' \
  --benchmark_format=csv 2>/dev/null >"$work/ours.csv"

# EncodeFiveMinutes/<format>: 0 WAV, 1 MP3, 2 Ogg Vorbis, 3 FLAC; real time in ms per run.
ours() { awk -F, -v name="\"EncodeFiveMinutes/$1/" 'index($1, name) == 1 { printf "%.0f", $3 }' "$work/ours.csv"; }
printf '%-6s %10s %12s %8s\n' format "ours ms" "reference ms" ratio
for pair in flac:3 mp3:1 ogg:2; do
  format=${pair%%:*}
  mine=$(ours "${pair##*:}")
  theirs=${reference[$format]:-}
  if [ -n "$theirs" ] && [ -n "$mine" ] && [ "$mine" -gt 0 ]; then
    printf '%-6s %10s %12s %8s\n' "$format" "$mine" "$theirs" "$(awk -v a="$theirs" -v b="$mine" 'BEGIN { printf "%.2f", a / b }')"
  fi
done

# Files written by the export job decode with the reference decoders.
for ext in flac mp3 ogg; do
  "$build/app/Tavlen" --render "$work/export.$ext" --seconds 10 >/dev/null
done
command -v flac >/dev/null && flac -t -s "$work/export.flac" && echo "flac -t: export.flac decodes"
command -v mpg123 >/dev/null && mpg123 -q -w "$work/mp3.wav" "$work/export.mp3" && echo "mpg123: export.mp3 decodes"
command -v oggdec >/dev/null && oggdec -Q -o "$work/ogg.wav" "$work/export.ogg" && echo "oggdec: export.ogg decodes"
