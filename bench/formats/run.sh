#!/usr/bin/env bash
# Our animated WebP, APNG and AVIF against the tools people use, on the same frames:
#   ffmpeg -c:v libwebp_anim, img2webp, avifenc (and ffmpeg's apng for the APNG), plus our
#   best-quality and hifi GIFs of the same frames.
# The frames are the bench clips' stretch 2 s to 7 s at 10 images per second, 480 pixels wide
# (as peers.sh picks them), kept as PNG pictures in full RGB. Every file is decoded back
# (libwebp, libavif, FFmpeg) and compared with those pictures: PSNR over RGB, SSIM over RGB
# ("rgb") and of the brightness ("Y", BT.601, the measure mottlecast-cli --measure reports).
# Times are whole commands (reading the PNGs included), median of RUNS runs: wall and CPU (user +
# system over all threads). The time targets are judged on CPU time, which a machine busy with
# other work disturbs far less than wall time. Our size estimate (from the first 8 frames, as the
# output window would ask it) is printed beside each of our files.
# "At equal SSIM": each encoder also runs a ladder of qualities, and a peer's size at our
# brightness SSIM is read off its ladder (log-linear between the two nearest points).
#
# Usage: bench/formats/run.sh    (after building: cmake --build build; needs animation_bench)
# Environment: as peers.sh (MOTTLECAST_BUILD_DIR, RUNS, BENCH_DIR, BENCH_TIMEOUT).
set -euo pipefail
bench=formats/run.sh
source "$(dirname "$0")/../common.sh"
require_tools ffmpeg ffprobe img2webp avifenc /usr/bin/time timeout awk
tool=$build/bench/formats/animation_bench
[ -x "$tool" ] || { echo "$bench: $tool is missing; build it: cmake --build $build --target animation_bench" >&2; exit 1; }

start=2 ips=10 width=480 frames=50
webp_q=65 webp_m=4 avif_q=60 avif_quantizer=25 avif_speed=6
webp_ladder=(40 55 65 75 90)
avif_ladder=(45 60 75)  # quantizers 35, 25, 16

make_detail_clip
make_gradients_clip
make_grain_clip

bytes() { if [ -s "$1" ]; then stat -c %s "$1"; else echo NA; fi; }
kb() { awk -v b="$1" 'BEGIN { if (b == "NA") print "NA"; else printf "%.1f", b / 1024 }'; }
quantizer() { echo $((((100 - $1) * 63 + 50) / 100)); }

# Decodes an animation into <dir>/f0001.png ... with the format's own library (FFmpeg for GIF).
dump() {
  local file=$1 dir=$2
  rm -rf "$dir" && mkdir -p "$dir"
  case $file in
    *.gif) ffmpeg -nostdin -v error -i "$file" -fps_mode passthrough "$dir/f%04d.png" ;;
    *) "$tool" dump "$file" "$dir" ;;
  esac
}

# "rgbSSIM ySSIM PSNR frames" of an animation against the reference pictures.
metrics() {
  local file=$1 ref=$2 dir=$work/dump log
  [ -s "$file" ] || { echo "NA NA NA NA"; return; }
  dump "$file" "$dir" || { echo "NA NA NA NA"; return; }
  log=$(ffmpeg -nostdin -v info -framerate $ips -i "$dir/f%04d.png" -framerate $ips -i "$ref/f%04d.png" -lavfi \
    "[0:v]format=rgb24,split=3[a1][a2][a3];[1:v]format=rgb24,split=3[b1][b2][b3];[a1][b1]ssim=shortest=1;[a2][b2]psnr=shortest=1;[a3]format=gray[ga];[b3]format=gray[gb];[ga][gb]ssim=shortest=1" \
    -f null - 2>&1)
  awk -v frames="$(ls "$dir" | wc -l)" '
    /SSIM R:/ { sub(/.*All:/, ""); rgb = $1 }
    /SSIM Y:/ { sub(/.*SSIM Y:/, ""); y = $1 }
    /PSNR r:/ { sub(/.*average:/, ""); p = $1 }
    END { printf "%.4f %.4f %.2f %s\n", rgb, y, p, frames }' <<<"$log"
}

# Bytes at SSIM `target` read off "ssim bytes" pairs (log-linear between the nearest two);
# "<min" or ">max" when the target is outside the ladder.
bytes_at() {
  local target=$1
  shift
  printf '%s\n' "$@" | sort -g | awk -v t="$target" '
    { s[NR] = $1; b[NR] = $2 }
    END {
      if (NR == 0 || t == "NA") { print "NA"; exit }
      if (t < s[1]) { print "<" b[1]; exit }
      if (t > s[NR]) { print ">" b[NR]; exit }
      for (i = 1; i < NR; i++) if (t >= s[i] && t <= s[i + 1]) {
        f = (s[i + 1] == s[i]) ? 0 : (t - s[i]) / (s[i + 1] - s[i])
        printf "%.0f\n", exp(log(b[i]) + f * (log(b[i + 1]) - log(b[i]))); exit
      }
      print b[NR]
    }'
}

cores=$(nproc)
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "Machine: $cores cores${cpu:+, $cpu}; $runs runs per timed command, median wall time"
echo "Frames: ${start} s on, $frames frames at $ips images per second, $width pixels wide, as PNG pictures"
echo "Ours: WebP quality $webp_q method $webp_m; AVIF quality $avif_q (quantizer $avif_quantizer) speed $avif_speed 4:2:0; APNG"
echo "Peers at the same settings: ffmpeg libwebp_anim -quality $webp_q -compression_level $webp_m; img2webp -lossy -q $webp_q -m $webp_m;"
echo "  avifenc -s $avif_speed --min $avif_quantizer --max $avif_quantizer -y 420 -j all; ffmpeg -c:v apng -pred mixed"

summaries=()
for clip in detail1080.mp4 gradients480.mp4 grain540.mp4; do
  src=$work/clips/$clip
  out=$work/formats/${clip%.mp4}
  ref=$out/ref
  rm -rf "$out" && mkdir -p "$ref" "$out/gif-best" "$out/gif-hifi"
  # Every (rate / ips)-th decoded frame from the stretch's start, as mottlecast-cli keeps them.
  step=$((rate / ips))
  first=$((rate * start))
  ffmpeg -nostdin -v error -y -i "$src" \
    -vf "select='gte(n\,$first)*not(mod(n-$first\,$step))',scale=$width:-2:flags=lanczos" -fps_mode passthrough \
    -frames:v $frames "$ref/f%04d.png"
  pngs=("$ref"/f*.png)
  delay=$((1000 / ips))
  # The GIFs of the same pictures: made into a lossless RGB clip for mottlecast-cli.
  ffmpeg -nostdin -v error -y -framerate $ips -i "$ref/f%04d.png" -c:v ffv1 -pix_fmt bgr0 "$out/frames.mkv"

  encoders=(
    "mottlecast-cli GIF best|$out/gif-best/frames.gif|$cli convert $out/frames.mkv --ips $ips --gif-quality best -o $out/gif-best --overwrite --quiet"
    "mottlecast-cli GIF hifi|$out/gif-hifi/frames.gif|$cli convert $out/frames.mkv --ips $ips --gif-quality hifi -o $out/gif-hifi --overwrite --quiet"
    "ours WebP|$out/ours.webp|$tool encode --format webp --quality $webp_q --method $webp_m --delay $delay -o $out/ours.webp ${pngs[*]}"
    "ffmpeg libwebp_anim|$out/ffmpeg.webp|ffmpeg -nostdin -v error -y -framerate $ips -i $ref/f%04d.png -c:v libwebp_anim -quality $webp_q -compression_level $webp_m -loop 0 $out/ffmpeg.webp"
    "img2webp|$out/img2webp.webp|img2webp -loop 0 -d $delay -lossy -q $webp_q -m $webp_m ${pngs[*]} -o $out/img2webp.webp"
    "ours AVIF|$out/ours.avif|$tool encode --format avif --quality $avif_q --speed $avif_speed --delay $delay -o $out/ours.avif ${pngs[*]}"
    "avifenc|$out/avifenc.avif|avifenc -j all -s $avif_speed --min $avif_quantizer --max $avif_quantizer -y 420 -r full --cicp 1/13/1 --fps $ips ${pngs[*]} $out/avifenc.avif"
    "ours APNG|$out/ours.png|$tool encode --format apng --delay $delay -o $out/ours.png ${pngs[*]}"
    "ffmpeg apng|$out/ffmpeg.apng|ffmpeg -nostdin -v error -y -framerate $ips -i $ref/f%04d.png -c:v apng -pred mixed -plays 0 -f apng $out/ffmpeg.apng"
  )
  echo
  echo "Clip $clip ($(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=s=x:p=0 "$src"), ${rate} fps)"
  row() { printf '%-24s %8s %8s %8s %10s %8s %8s %8s %7s %s\n' "$@"; }
  row encoder "wall (s)" "CPU (s)" "peak MB" "size (KB)" "PSNR dB" "SSIM rgb" "SSIM Y" frames ""
  declare -A cpu_of size ssim_y ssim_rgb
  for entry in "${encoders[@]}"; do
    IFS='|' read -r name file command <<<"$entry"
    # shellcheck disable=SC2086
    read -r t c m < <(measure $command)
    read -r s_rgb s_y p f < <(metrics "$file" "$ref")
    cpu_of[$name]=$c size[$name]=$(bytes "$file") ssim_y[$name]=$s_y ssim_rgb[$name]=$s_rgb
    estimate=""
    if [[ $command == "$tool encode"* ]]; then
      # shellcheck disable=SC2086
      estimate=$($command --estimate 8 2>&1 >/dev/null | awk -v real="${size[$name]}" \
        '/^estimate/ { printf "(estimate %.1f KB, %.2fx)", $2 / 1024, $2 / real }')
    fi
    row "$name" "$t" "$c" "$(mb "$m")" "$(kb "${size[$name]}")" "$p" "$s_rgb" "$s_y" "$f" "$estimate"
  done

  # Quality ladders: "ssimY bytes" points per encoder.
  ours_webp=() ff_webp=() i2w=() ours_avif=() avifenc_pts=()
  for q in "${webp_ladder[@]}"; do
    "$tool" encode --format webp --quality "$q" --method $webp_m --delay $delay -o "$out/l.webp" "${pngs[@]}" 2>/dev/null
    ours_webp+=("$(metrics "$out/l.webp" "$ref" | awk '{ print $2 }') $(bytes "$out/l.webp")")
    ffmpeg -nostdin -v error -y -framerate $ips -i "$ref/f%04d.png" -c:v libwebp_anim -quality "$q" -compression_level $webp_m -loop 0 "$out/l.webp"
    ff_webp+=("$(metrics "$out/l.webp" "$ref" | awk '{ print $2 }') $(bytes "$out/l.webp")")
    img2webp -loop 0 -d $delay -lossy -q "$q" -m $webp_m "${pngs[@]}" -o "$out/l.webp" >/dev/null 2>&1
    i2w+=("$(metrics "$out/l.webp" "$ref" | awk '{ print $2 }') $(bytes "$out/l.webp")")
  done
  for q in "${avif_ladder[@]}"; do
    "$tool" encode --format avif --quality "$q" --speed $avif_speed --delay $delay -o "$out/l.avif" "${pngs[@]}" 2>/dev/null
    ours_avif+=("$(metrics "$out/l.avif" "$ref" | awk '{ print $2 }') $(bytes "$out/l.avif")")
    qz=$(quantizer "$q")
    avifenc -j all -s $avif_speed --min "$qz" --max "$qz" -y 420 -r full --cicp 1/13/1 --fps $ips "${pngs[@]}" "$out/l.avif" >/dev/null
    avifenc_pts+=("$(metrics "$out/l.avif" "$ref" | awk '{ print $2 }') $(bytes "$out/l.avif")")
  done
  echo "ladders (SSIM Y, bytes): ours WebP ${ours_webp[*]} | ffmpeg ${ff_webp[*]} | img2webp ${i2w[*]}"
  echo "                         ours AVIF ${ours_avif[*]} | avifenc ${avifenc_pts[*]}"

  target=${ssim_y[ours WebP]}
  ff_at=$(bytes_at "$target" "${ff_webp[@]}")
  i2w_at=$(bytes_at "$target" "${i2w[@]}")
  avif_target=${ssim_y[ours AVIF]}
  avifenc_at=$(bytes_at "$avif_target" "${avifenc_pts[@]}")
  summaries+=("$(awk -v clip="$clip" \
    -v wb="${size[ours WebP]}" -v wy="${ssim_y[ours WebP]}" -v wr="${ssim_rgb[ours WebP]}" -v wt="${cpu_of[ours WebP]}" \
    -v gb="${size[mottlecast-cli GIF best]}" -v gy="${ssim_y[mottlecast-cli GIF best]}" -v gr="${ssim_rgb[mottlecast-cli GIF best]}" \
    -v ffat="$ff_at" -v fft="${cpu_of[ffmpeg libwebp_anim]}" -v i2at="$i2w_at" -v i2t="${cpu_of[img2webp]}" \
    -v ab="${size[ours AVIF]}" -v at="${cpu_of[ours AVIF]}" -v aeat="$avifenc_at" -v aet="${cpu_of[avifenc]}" '
    function known(v) { return v != "NA" && v != "" && v !~ /^[<>]/ }
    # A peer whose ladder never reaches our SSIM (">bytes", its best point) is compared with that
    # point: at most its bytes, ours is smaller at a better SSIM. Below its ladder ("<") says nothing.
    function ratio(a, b) {
      if (b ~ /^>/) return sprintf("<%.2fx (its best is below our SSIM)", a / substr(b, 2))
      return (known(a) && known(b) && b + 0 > 0) ? sprintf("%.2fx", a / b) : "NA(" b ")"
    }
    function smaller(a, b) { return b ~ /^>/ ? a + 0 <= substr(b, 2) + 0 : known(a) && known(b) && a + 0 <= b + 0 }
    function verdict(ok) { return ok ? "met" : "missed" }
    BEGIN {
      printf "%-17s WebP vs GIF best: size %s, SSIM Y %s vs %s (%s), SSIM rgb %s vs %s\n", clip, ratio(wb, gb), wy, gy,
        verdict(known(wb) && known(gb) && wb <= 0.5 * gb && wy >= gy), wr, gr
      printf "%-17s WebP at equal SSIM Y: size vs ffmpeg %s (%s), vs img2webp %s (%s); CPU time vs ffmpeg %s, vs img2webp %s (%s)\n", "",
        ratio(wb, ffat), verdict(smaller(wb, ffat)), ratio(wb, i2at), verdict(smaller(wb, i2at)),
        ratio(wt, fft), ratio(wt, i2t), verdict(known(wt) && known(fft) && known(i2t) && wt <= 1.5 * fft && wt <= 1.5 * i2t)
      printf "%-17s AVIF at equal SSIM Y: size vs avifenc %s (%s); CPU time %s (%s)\n", "",
        ratio(ab, aeat), verdict(smaller(ab, aeat)), ratio(at, aet), verdict(known(at) && known(aet) && at <= 1.5 * aet)
    }')")
  unset cpu_of size ssim_y ssim_rgb
done

echo
echo "Targets: WebP default at most 0.5x the best-quality GIF's bytes at an SSIM at least its own; our WebP and AVIF no"
echo "larger than the peers' at equal SSIM; encoding (CPU) time at most 1.5x theirs."
printf '%s\n' "${summaries[@]}"
