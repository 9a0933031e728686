#!/usr/bin/env bash
# The size search on the bench clips: for each built-in destination preset and each stretch
# length, the choice the GIF trial encoder's search makes, its trials, the predicted against
# the real bytes of the full encode, the SSIM and the times. Prints only; nothing fails.
# Clips (made once with the ffmpeg tool, kept in the benchmarks' clip folder): 60 s of 1080p
# test pattern under a travelling Mandelbrot inset, and common.sh's grainy gradients (12 s of
# 960 x 540, nothing still for a GIF to reuse).
#
# Usage: bench/fit/run.sh [SECONDS...]   (default: 3 15 60; the grain clip takes the ones up to 12)
#        FIT_BENCH_ARGS="--verbose --trials 24" bench/fit/run.sh 3
set -euo pipefail
bench=fit/run.sh
source "$(dirname "$0")/../common.sh"
mkdir -p "$work/clips"
cmake --build "$build" --target fit_bench >/dev/null

lengths=("$@")
[ ${#lengths[@]} -gt 0 ] || lengths=(3 15 60)

make_clip detail1080-60s.mp4 -f lavfi -i "testsrc2=s=1920x1080:r=$rate" -f lavfi -i "mandelbrot=s=480x270:r=$rate:end_scale=0.02" \
  -filter_complex "[0:v]rotate=a=t*0.15:c=navy[bg];[1:v]scale=960:540:flags=bicubic[m];[bg][m]overlay=x=(W-w)*t/60:y=(H-h)/2*(1+sin(t)),format=yuv420p" \
  -t 60 -c:v libx264 -preset veryfast -crf 20 -g 60
make_grain_clip

# shellcheck disable=SC2086
"$build/bench/fit/fit_bench" "$work/clips/detail1080-60s.mp4" ${FIT_BENCH_ARGS:-} "${lengths[@]}"
short=()
for seconds in "${lengths[@]}"; do
  awk -v s="$seconds" 'BEGIN { exit !(s <= 12) }' && short+=("$seconds")
done
if [ ${#short[@]} -gt 0 ]; then
  echo
  # shellcheck disable=SC2086
  "$build/bench/fit/fit_bench" "$work/clips/grain540.mp4" ${FIT_BENCH_ARGS:-} "${short[@]}"
fi
