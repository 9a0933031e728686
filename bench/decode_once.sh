#!/usr/bin/env bash
# What one conversion costs next to decoding its stretch once. On the same clip and stretch it
# prints, for mottlecast-cli (animated GIF in "win256" and "best" quality, numbered PNGs) and for
# ffmpeg decoding the stretch (from the key frame at or before its start, where the one-call
# conversion starts reading too) and throwing the pictures away, the wall time and the CPU time (user + system, all threads; medians of
# RUNS runs), then our CPU time as a multiple of that decode. A conversion that decodes the
# stretch twice shows about twice the decode's CPU time plus its own work.
# Prints only; never fails on a figure.
#
# Usage: bench/decode_once.sh      (after building mottlecast-cli)
# Environment: MOTTLECAST_BUILD_DIR (default build), MOTTLECAST_CLI (the binary), RUNS (3),
#              BENCH_DIR (clips and outputs; default <build>/bench-peers, shared with peers.sh),
#              BENCH_TIMEOUT (seconds allowed for one command, default 300).
set -euo pipefail
bench=decode_once.sh
source "$(dirname "$0")/common.sh"
require_tools ffmpeg ffprobe /usr/bin/time timeout awk

# The stretch every command is given.
start=7 end=12 ips=10 width=480

# The 1080p clip of peers.sh.
make_detail_clip

cores=$(nproc)
echo "Machine: $cores cores; $runs runs per command, medians"
clip=detail1080.mp4
src=$work/clips/$clip
out=$work/out/decode-once
rm -rf "$out" && mkdir -p "$out"
echo "Clip $clip, stretch ${start}s to ${end}s at $ips images per second, $width pixels wide"
printf '%-36s %10s %10s %14s\n' command "wall (s)" "CPU (s)" "CPU / decode"

read -r w_dec c_dec _ < <(measure ffmpeg -nostdin -v error -ss $start -t $((end - start)) -i "$src" -an -f null -)
printf '%-36s %10s %10s %14s\n' "ffmpeg: decode ${start}s to ${end}s once" "$w_dec" "$c_dec" "1.00x"

ours=(convert "$src" --start $start --end $end --ips $ips --width $width --overwrite --quiet -o "$out")
for variant in "win256:--gif-quality win256" "best:--gif-quality best" "png:--format png"; do
  name=${variant%%:*}
  # shellcheck disable=SC2206
  extra=(${variant#*:})
  read -r w c _ < <(measure "$cli" "${ours[@]}" "${extra[@]}")
  printf '%-36s %10s %10s %14s\n' "mottlecast-cli $name" "$w" "$c" "$(ratio "$c" "$c_dec")"
done
echo "Target: the one-call conversion's CPU time at most 1.3x the decode's (win256 is the one to compare)."
