#!/usr/bin/env bash
# How much memory one conversion takes as its stretch grows: the peak (maximum resident set
# size, /usr/bin/time -v) of a best-quality animated GIF of 1,000 and 10,000 frames at 320 x 240
# and of 50 and 200 frames at 1920 x 1080, each frame of the stretch kept (--ips 25 on 25 fps
# clips), and of High Fidelity at 320 x 240 for comparison. The clips are made by ffmpeg's
# testsrc2 at the first run. A best-quality GIF should take the same memory whatever its length
# (within 300 MB at 320 x 240 and 1 GB at 1080p); High Fidelity still holds its frames.
# Prints only; never fails on a figure.
#
# Usage: bench/memory.sh            (after building mottlecast-cli)
# Environment: MOTTLECAST_BUILD_DIR (default build), MOTTLECAST_CLI (the binary),
#              BENCH_DIR (clips and outputs; default <build>/bench-peers), BENCH_TIMEOUT (seconds
#              allowed for one command, default 300; the 10,000 frames take about a minute),
#              HIFI_FRAMES (default "250 1000": the lengths High Fidelity is measured at).
set -euo pipefail
bench=memory.sh
source "$(dirname "$0")/common.sh"
require_tools ffmpeg /usr/bin/time timeout awk
limit=${BENCH_TIMEOUT:-300}

make_clip() {  # name, size, seconds
  local clip=$work/clips/$1
  [ -s "$clip" ] && return
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=$2:rate=25" -t "$3" -c:v libx264 -preset ultrafast -g 50 \
    -pix_fmt yuv420p "$clip"
}
make_clip testsrc320x240x400s.mp4 320x240 400
make_clip testsrc1080x8s.mp4 1920x1080 8

out=$work/out/memory
rm -rf "$out" && mkdir -p "$out"
echo "Machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-32s %10s %10s %12s\n' "conversion" "frames" "seconds" "peak MB"
peak() {  # label, clip, frames, options...
  local label=$1 clip=$work/clips/$2 frames=$3
  shift 3
  local end
  end=$(awk -v n="$frames" 'BEGIN { printf "%.2f", n / 25 }')
  if ! timeout "$limit" /usr/bin/time -v -o "$work/time.txt" "$cli" convert "$clip" --end "$end" --ips 25 \
      --overwrite --quiet -o "$out" "$@" >/dev/null 2>"$work/stderr.txt"; then
    echo "$bench: failed or timed out: $label, $frames frames" >&2
    cat "$work/stderr.txt" >&2
    printf '%-32s %10s %10s %12s\n' "$label" "$frames" NA NA
    return
  fi
  local kb wall
  kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$work/time.txt")
  printf '%-32s %10s %10s %12s\n' "$label" "$frames" "$wall" "$(mb "$kb")"
}
peak "best quality, 320 x 240" testsrc320x240x400s.mp4 1000
peak "best quality, 320 x 240" testsrc320x240x400s.mp4 10000
peak "best quality, 1920 x 1080" testsrc1080x8s.mp4 50
peak "best quality, 1920 x 1080" testsrc1080x8s.mp4 200
for frames in ${HIFI_FRAMES:-250 1000}; do
  peak "High Fidelity, 320 x 240" testsrc320x240x400s.mp4 "$frames" --gif-quality hifi
done
