#!/usr/bin/env bash
# A 4K HDR clip's conversion next to ffmpeg's tone mapping of the same stretch. On a 3840 x 2160
# 10-bit HEVC clip in PQ (HDR10) it prints, for mottlecast-cli (an animated GIF and numbered
# PNGs, 480 pixels wide at 10 images per second, tone-mapped to SDR on the way) and for the
# ffmpeg tool (decoding only; tone-mapping every picture of the stretch with zscale and tonemap;
# tone-mapping only the pictures a 10-per-second conversion keeps), the wall time, the CPU time
# (user + system, all threads) and the peak memory (medians of RUNS runs), and our wall time as
# a multiple of ffmpeg's tone mapping. Prints only; never fails on a figure.
#
# Usage: bench/hdr.sh      (after building mottlecast-cli)
# Environment: MOTTLECAST_BUILD_DIR (default build), MOTTLECAST_CLI (the binary), RUNS (3),
#              BENCH_DIR (clips and outputs; default <build>/bench-peers, shared with peers.sh),
#              BENCH_TIMEOUT (seconds allowed for one command, default 300).
set -euo pipefail
bench=hdr.sh
source "$(dirname "$0")/common.sh"
require_tools ffmpeg ffprobe /usr/bin/time timeout awk

start=0 end=4 ips=10 width=480
clip=$work/clips/hdr-pq-2160p.mp4

# 4 s of testsrc2 at 3840 x 2160, 25 fps, its SDR white placed at HDR reference white
# (203 cd/m2) and a moving Mandelbrot inset four times as bright, coded as PQ in BT.2020.
if [ ! -s "$clip" ]; then
  echo "making $(basename "$clip") (once; a few minutes) ..." >&2
  ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=s=3840x2160:r=25:d=4" -f lavfi -i "mandelbrot=s=960x540:r=25" \
    -filter_complex "[1:v]format=rgb24,lutrgb=r=val*0.9:g=val*0.9:b=val*0.9[m];[0:v][m]overlay=x=(W-w)*t/4:y=(H-h)/2:shortest=1,format=rgb24,format=gbrp,zscale=pin=bt709:tin=bt709:min=gbr:rin=pc:p=bt2020:t=linear:npl=203,format=gbrpf32le,zscale=t=smpte2084:npl=203:m=bt2020nc:r=tv,format=yuv420p10le" \
    -c:v libx265 -preset ultrafast -x265-params log-level=error -color_primaries bt2020 -color_trc smpte2084 \
    -colorspace bt2020nc -color_range tv "$clip.tmp.mp4"
  mv "$clip.tmp.mp4" "$clip"
fi

tonemap="zscale=transfer=linear:npl=100,format=gbrpf32le,zscale=primaries=bt709,tonemap=tonemap=mobius,zscale=transfer=bt709,format=gbrp"
out=$work/out/hdr
rm -rf "$out" && mkdir -p "$out"

echo "Machine: $(nproc) cores; $runs runs per command, medians"
echo "Clip $(basename "$clip"): 3840 x 2160 HEVC 10-bit PQ, 25 fps; stretch ${start}s to ${end}s"
printf '%-52s %9s %9s %9s %12s\n' command "wall (s)" "CPU (s)" "peak MB" "wall / tmap"
row() { printf '%-52s %9s %9s %9s %12s\n' "$1" "$2" "$3" "$(mb "$4")" "$5"; }

read -r w_dec c_dec m_dec < <(measure ffmpeg -nostdin -v error -ss $start -t $((end - start)) -i "$clip" -an -f null -)
read -r w_map c_map m_map < <(measure ffmpeg -nostdin -v error -ss $start -t $((end - start)) -i "$clip" -an \
  -vf "$tonemap" -f null -)
read -r w_kept c_kept m_kept < <(measure ffmpeg -nostdin -v error -ss $start -t $((end - start)) -i "$clip" -an \
  -vf "fps=$ips,$tonemap,scale=$width:-2:flags=bicubic" -f null -)
row "ffmpeg: decode only" "$w_dec" "$c_dec" "$m_dec" "$(ratio "$w_dec" "$w_map")"
row "ffmpeg: tone-map every picture (zscale + tonemap)" "$w_map" "$c_map" "$m_map" "1.00x"
row "ffmpeg: tone-map $ips per second, scale to $width" "$w_kept" "$c_kept" "$m_kept" "$(ratio "$w_kept" "$w_map")"

ours=(convert "$clip" --start $start --end $end --ips $ips --width $width --overwrite --quiet -o "$out")
for variant in "animated GIF (best):" "numbered PNGs:--format png"; do
  name=${variant%%:*}
  # shellcheck disable=SC2206
  extra=(${variant#*:})
  read -r w c m < <(measure "$cli" "${ours[@]}" "${extra[@]}")
  row "mottlecast-cli $name" "$w" "$c" "$m" "$(ratio "$w" "$w_map")"
done
echo "mottlecast-cli tone-maps only the pictures it keeps ($ips per second), after decoding every one."
