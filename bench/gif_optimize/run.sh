#!/usr/bin/env bash
# Size benchmark of the frame optimisation. Makes a synthetic clip (a static colour-bar
# background with a moving square) with the ffmpeg tool, turns it into one unoptimised
# animated GIF (50 frames, 480 x 270, halftone palette), optimises that with option set 31
# plus the global colour table, and lets gifsicle -O3 optimise the unoptimised file. Prints
# the three sizes and the ratios. No pass/fail: this only measures.
#
# Usage: bench/gif_optimize/run.sh [work folder]   (default: a fresh folder under /tmp)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:-$(mktemp -d "${TMPDIR:-/tmp}/gif-optimize-bench-XXXXXX")}
mkdir -p "$work"
build=${MOTTLECAST_BUILD_DIR:-$root/build}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target gif_optimize_bench >/dev/null

width=480
height=270
frames=50
raw="$work/clip.bgr"
ffmpeg -nostdin -y -v error \
  -f lavfi -i "smptebars=size=${width}x${height}:rate=25" \
  -f lavfi -i "color=c=0xE04020:size=48x48:rate=25" \
  -filter_complex "[0][1]overlay=x='20+t*150':y='110+60*sin(t*4)'" \
  -frames:v "$frames" -f rawvideo -pix_fmt bgr24 "$raw"

"$build/bench/gif_optimize/gif_optimize_bench" "$raw" "$width" "$height" "$work/plain.gif" "$work/ours.gif"
gifsicle -O3 "$work/plain.gif" -o "$work/gifsicle.gif"

plain=$(stat -c %s "$work/plain.gif")
ours=$(stat -c %s "$work/ours.gif")
theirs=$(stat -c %s "$work/gifsicle.gif")
printf '%-36s %10s %8s\n' "file" "bytes" "ratio"
printf '%-36s %10d %8s\n' "unoptimised" "$plain" "1.000"
printf '%-36s %10d %8.3f\n' "ours: option set 31 + global table" "$ours" "$(awk -v a="$ours" -v b="$plain" 'BEGIN { print a / b }')"
printf '%-36s %10d %8.3f\n' "gifsicle -O3" "$theirs" "$(awk -v a="$theirs" -v b="$plain" 'BEGIN { print a / b }')"
printf '%-36s %19.3f\n' "ours / gifsicle -O3" "$(awk -v a="$ours" -v b="$theirs" 'BEGIN { print a / b }')"
# Sanity check, not a measure: ImageMagick composites both optimised files; where no frame
# was dropped they must show exactly the unoptimised frames.
for name in ours gifsicle; do
  /usr/bin/convert "$work/plain.gif" -coalesce "rgb:$work/plain.rgb"
  /usr/bin/convert "$work/$name.gif" -coalesce "rgb:$work/$name.rgb"
  if cmp -s "$work/plain.rgb" "$work/$name.rgb"; then
    echo "$name: every composited frame equals the unoptimised one"
  else
    echo "$name: composited frames differ from the unoptimised ones (or frames were dropped)"
  fi
done
echo "files in $work"
