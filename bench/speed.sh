#!/usr/bin/env bash
# How fast one conversion runs next to gifski, ffmpeg's two passes and plain decoding, on the
# 1080p clip of peers.sh (2 s to 7 s at 10 images per second, 480 pixels wide). For each
# command it prints the wall time, the CPU time (user + system, all threads) and the peak
# memory (medians of RUNS runs; the peak is the largest seen), then our ratios to each peer.
# Our two qualities run twice: with every core (the default) and with --threads 1.
# Prints only; never fails on a figure. Compare figures of one run only: the machine is shared.
#
# gifski reads PNG frames that ffmpeg writes from the same stretch (both timed together). It is
# installed for the benchmark only, from the npm registry into <BENCH_DIR>/gifski; without npm
# or network its row shows NA.
#
# Usage: bench/speed.sh            (after building mottlecast-cli)
# Environment: MOTTLECAST_BUILD_DIR (default build), MOTTLECAST_CLI (the binary), RUNS (3),
#              BENCH_DIR (clips and outputs; default <build>/bench-peers, shared with peers.sh),
#              BENCH_TIMEOUT (seconds allowed for one command, default 300),
#              CLIP (default detail1080.mp4; gradients480.mp4 is the other clip peers.sh makes),
#              BASELINE_CLI (another mottlecast-cli, e.g. a build of an earlier commit, timed on the
#              same two commands for a before-and-after in one run).
set -euo pipefail
bench=speed.sh
source "$(dirname "$0")/common.sh"
clip=${CLIP:-detail1080.mp4}
require_tools ffmpeg ffprobe /usr/bin/time timeout awk
find_gifski

start=2 end=7 ips=10 width=480

# The clips of peers.sh.
make_detail_clip
make_gradients_clip
src=$work/clips/$clip
[ -s "$src" ] || { echo "speed.sh: no clip $src" >&2; exit 1; }

out=$work/out/speed
rm -rf "$out" && mkdir -p "$out"
echo "Machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); $runs runs per command, medians"
echo "Clip $clip, stretch ${start}s to ${end}s at $ips images per second, $width pixels wide"

declare -A W C M
run() {  # key, command...
  local key=$1
  shift
  read -r "W[$key]" "C[$key]" "M[$key]" < <(measure "$@")
}

ours=(convert "$src" --start $start --end $end --ips $ips --width $width --overwrite --quiet)
threads_option=()
"$cli" convert --help 2>/dev/null | grep -q -- '--threads' && threads_option=(--threads 1)
run win256 "$cli" "${ours[@]}" --gif-quality win256 -o "$out"
run best "$cli" "${ours[@]}" --gif-quality best -o "$out"
baseline=${BASELINE_CLI:-}
if [ -n "$baseline" ]; then
  run base-win256 "$baseline" "${ours[@]}" --gif-quality win256 -o "$out/baseline"
  run base-best "$baseline" "${ours[@]}" --gif-quality best -o "$out/baseline"
fi
if [ ${#threads_option[@]} -gt 0 ]; then
  run win256-1 "$cli" "${ours[@]}" --gif-quality win256 "${threads_option[@]}" -o "$out"
  run best-1 "$cli" "${ours[@]}" --gif-quality best "${threads_option[@]}" -o "$out"
fi
if [ -n "$gifski" ]; then
  run gifski bash -c "rm -rf '$out/png' && mkdir -p '$out/png' && \
    ffmpeg -nostdin -v error -y -ss $start -t $((end - start)) -i '$src' -vf 'fps=$ips,scale=$width:-2:flags=lanczos' '$out/png/f%04d.png' && \
    '$gifski' -q --fps $ips -o '$out/gifski.gif' '$out'/png/f*.png"
fi
chain="fps=$ips,scale=$width:-1:flags=lanczos"
run ffmpeg bash -c "ffmpeg -nostdin -v error -y -ss $start -t $((end - start)) -i '$src' -vf '$chain,palettegen' '$out/palette.png' && \
  ffmpeg -nostdin -v error -y -ss $start -t $((end - start)) -i '$src' -i '$out/palette.png' -lavfi '$chain[x];[x][1:v]paletteuse' '$out/ffmpeg.gif'"
# The floor: ffmpeg decoding the stretch alone (from the key frame at or before its start, as
# our one-call conversion does).
run floor ffmpeg -nostdin -v error -ss $start -t $((end - start)) -i "$src" -an -f null -

printf '%-40s %9s %9s %9s\n' command "wall (s)" "CPU (s)" "peak MB"
row() { [ -n "${W[$1]:-}" ] && printf '%-40s %9s %9s %9s\n' "$2" "${W[$1]}" "${C[$1]}" "$(mb "${M[$1]}")"; return 0; }
row win256 "mottlecast-cli win256"
row win256-1 "mottlecast-cli win256 --threads 1"
row best "mottlecast-cli best"
row best-1 "mottlecast-cli best --threads 1"
row base-win256 "baseline win256"
row base-best "baseline best"
row gifski "ffmpeg PNGs + gifski"
row ffmpeg "ffmpeg palettegen+paletteuse"
row floor "floor: ffmpeg decodes the stretch"

echo
echo "Ratios (ours / theirs):"
for key in win256 best base-win256 base-best; do
  [ -n "${W[$key]:-}" ] || continue
  printf '  %-11s wall: gifski %s, ffmpeg two passes %s, floor %s; CPU: gifski %s, floor %s; peak memory: gifski %s\n' \
    "$key" "$(ratio "${W[$key]}" "${W[gifski]:-NA}")" "$(ratio "${W[$key]}" "${W[ffmpeg]}")" \
    "$(ratio "${W[$key]}" "${W[floor]}")" "$(ratio "${C[$key]}" "${C[gifski]:-NA}")" \
    "$(ratio "${C[$key]}" "${C[floor]}")" "$(ratio "${M[$key]}" "${M[gifski]:-NA}")"
done
echo "Targets: win256 at most 0.50x gifski and at most 2.50x the floor; best at most 1.00x gifski."
