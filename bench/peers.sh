#!/usr/bin/env bash
# Mottlecast against the tools people use today, on the same stretch of the same clips:
#   mottlecast-cli (--gif-quality best, win256 and hifi), ffmpeg's two-pass
#   palettegen/paletteuse, that ffmpeg GIF through gifsicle -O3, and gifski (PNG frames
#   written by ffmpeg, then gifski; both timed together).
# Each converts 2 s to 7 s at 10 images per second, 480 pixels wide. For each the table shows
# wall time (median of RUNS runs), peak memory, file size and the PSNR and SSIM of the GIF's
# frames against the same frames decoded and scaled without a palette (ffmpeg's psnr and
# ssim filters). The floor is ffmpeg decoding the stretch alone. The last lines are our
# ratios to ffmpeg, and hifi against gifski.
#
# gifski is installed for the benchmark only, from the npm registry into <BENCH_DIR>/gifski
# (nothing of it is committed); without npm or network its row shows NA.
#
# Usage: bench/peers.sh            (after building mottlecast-cli, e.g. scripts/test or scripts/run)
# Environment: MOTTLECAST_BUILD_DIR (default build), MOTTLECAST_CLI (the binary), RUNS (3),
#              BENCH_DIR (where clips and outputs go; default <build>/bench-peers),
#              BENCH_TIMEOUT (seconds allowed for one command, default 300).
set -euo pipefail
bench=peers.sh
source "$(dirname "$0")/common.sh"
require_tools ffmpeg ffprobe gifsicle /usr/bin/time timeout awk
find_gifski

# The stretch every tool is given (the clips are made at $rate frames per second).
start=2 end=7 ips=10 width=480

make_detail_clip
make_gradients_clip
make_grain_clip

# PSNR (average over all channels and frames, dB) of a GIF against a reference clip, frame by
# frame in order; prints "psnr frames".
psnr() {
  local gif=$1 reference=$2 log
  [ -s "$gif" ] || { echo "NA NA"; return; }
  log=$(ffmpeg -nostdin -v info -i "$gif" -i "$reference" -lavfi \
    "[0:v]format=rgb24,settb=1/10,setpts=N[a];[1:v]format=rgb24,settb=1/10,setpts=N[b];[a][b]psnr=shortest=1" \
    -f null - 2>&1)
  local value frames
  value=$(printf '%s\n' "$log" | sed -n 's/.*PSNR r:.* average:\([0-9.inf]*\).*/\1/p' | tail -n 1)
  frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$gif")
  [ -n "$value" ] && [ "$value" != inf ] && value=$(awk -v v="$value" 'BEGIN { printf "%.2f", v }')
  echo "${value:-NA} ${frames:-NA}"
}

# SSIM (all channels, averaged over the frames) of a GIF against a reference clip.
ssim() {
  local gif=$1 reference=$2 value
  [ -s "$gif" ] || { echo NA; return; }
  value=$(ffmpeg -nostdin -v info -i "$gif" -i "$reference" -lavfi \
    "[0:v]format=rgb24,settb=1/10,setpts=N[a];[1:v]format=rgb24,settb=1/10,setpts=N[b];[a][b]ssim=shortest=1" \
    -f null - 2>&1 | sed -n 's/.*SSIM R:.* All:\([0-9.]*\).*/\1/p' | tail -n 1)
  [ -n "$value" ] && value=$(awk -v v="$value" 'BEGIN { printf "%.4f", v }')
  echo "${value:-NA}"
}

bytes() { if [ -s "$1" ]; then stat -c %s "$1"; else echo NA; fi; }
kb() { awk -v b="$(bytes "$1")" 'BEGIN { if (b == "NA") print "NA"; else printf "%.1f", b / 1024 }'; }

cores=$(nproc)
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "Machine: $cores cores${cpu:+, $cpu}; $runs runs per command, median wall time"
echo "Stretch ${start}s to ${end}s at $ips images per second, $width pixels wide"

summaries=()
for clip in detail1080.mp4 gradients480.mp4 grain540.mp4; do
  src=$work/clips/$clip
  out=$work/out/${clip%.mp4}
  rm -rf "$out" && mkdir -p "$out/best" "$out/win256" "$out/hifi"
  # The scaled frames without a palette, as each tool picked them, kept as PNG pictures in
  # full RGB: converted from the video exactly as the frames gifski reads (a 4:2:0 reference
  # would halve its colour resolution and cap every tool's PSNR). ffmpeg's fps filter picks
  # its own frames; mottlecast keeps every (rate / ips)-th decoded frame from the start of the
  # file and includes those from the stretch's start on.
  step=$((rate / ips))
  first=$(((rate * start + step / 2) / step * step))
  mkdir -p "$out/ref-ffmpeg" "$out/ref-mottlecast"
  ffmpeg -nostdin -v error -y -ss $start -t $((end - start)) -i "$src" -vf "fps=$ips,scale=$width:-2:flags=lanczos" \
    "$out/ref-ffmpeg/f%04d.png"
  ffmpeg -nostdin -v error -y -i "$src" \
    -vf "select='gte(n\,$first)*not(mod(n-$first\,$step))',scale=$width:-2:flags=lanczos" -fps_mode passthrough \
    "$out/ref-mottlecast/f%04d.png"

  ours=(convert "$src" --start $start --end $end --ips $ips --width $width --overwrite --quiet)
  read -r t_best _ m_best < <(measure "$cli" "${ours[@]}" --gif-quality best -o "$out/best")
  read -r t_256 _ m_256 < <(measure "$cli" "${ours[@]}" --gif-quality win256 -o "$out/win256")
  read -r t_hifi _ m_hifi < <(measure "$cli" "${ours[@]}" --gif-quality hifi -o "$out/hifi")
  # Our own measure of hifi, against the frames as our decoder gave them.
  hifi_own=$("$cli" "${ours[@]}" --gif-quality hifi -o "$out/hifi" --report json --measure 2>/dev/null |
    sed -n 's/.*"psnr":\([0-9.]*\),"ssim":\([0-9.]*\).*/\1 dB, SSIM \2/p')
  # gifski reads PNG frames; ffmpeg writes them from the same stretch (timed together).
  gsgif="$out/gifski.gif"
  t_gski=NA m_gski=NA
  if [ -n "$gifski" ]; then
    read -r t_gski _ m_gski < <(measure bash -c "rm -rf '$out/png' && mkdir -p '$out/png' && \
      ffmpeg -nostdin -v error -y -ss $start -t $((end - start)) -i '$src' -vf 'fps=$ips,scale=$width:-2:flags=lanczos' '$out/png/f%04d.png' && \
      '$gifski' -q --fps $ips -o '$gsgif' '$out'/png/f*.png")
  fi
  # ffmpeg's two passes: the palette, then the GIF with it (timed together).
  ffgif="$out/ffmpeg.gif"
  chain="fps=$ips,scale=$width:-1:flags=lanczos"
  read -r t_ff _ m_ff < <(measure bash -c "ffmpeg -nostdin -v error -y -ss $start -t $((end - start)) -i '$src' -vf '$chain,palettegen' '$out/palette.png' && \
    ffmpeg -nostdin -v error -y -ss $start -t $((end - start)) -i '$src' -i '$out/palette.png' -lavfi '$chain[x];[x][1:v]paletteuse' '$ffgif'")
  # hifi on exactly the frames gifski read: its PNGs made into a lossless RGB clip (no colour
  # conversion on the way), so size and PSNR compare the GIF encoders alone. Its time is not
  # comparable (an RGB clip decodes far faster than H.264).
  same=$out/same
  t_same=NA m_same=NA
  if [ -s "$out/png/f0001.png" ]; then
    mkdir -p "$same"
    ffmpeg -nostdin -v error -y -framerate $ips -i "$out/png/f%04d.png" -c:v ffv1 -pix_fmt bgr0 "$same/frames.mkv"
    read -r t_same _ m_same < <(measure "$cli" convert "$same/frames.mkv" --ips $ips --gif-quality hifi -o "$same" --overwrite --quiet)
  fi
  read -r t_gs _ m_gs < <(measure gifsicle -O3 "$ffgif" -o "$out/gifsicle.gif")
  t_ffgs=$(awk -v a="$t_ff" -v b="$t_gs" 'BEGIN { if (a == "NA" || b == "NA") print "NA"; else printf "%.2f", a + b }')
  m_ffgs=$(awk -v a="$m_ff" -v b="$m_gs" 'BEGIN { if (a == "NA" || b == "NA") print "NA"; else print (a > b ? a : b) }')
  read -r t_floor _ m_floor < <(measure ffmpeg -nostdin -v error -ss $start -t $((end - start)) -i "$src" -f null -)

  best=$out/best/${clip%.mp4}.gif win=$out/win256/${clip%.mp4}.gif hifi=$out/hifi/${clip%.mp4}.gif
  read -r p_best f_best < <(psnr "$best" "$out/ref-mottlecast/f%04d.png")
  read -r p_256 f_256 < <(psnr "$win" "$out/ref-mottlecast/f%04d.png")
  read -r p_hifi f_hifi < <(psnr "$hifi" "$out/ref-mottlecast/f%04d.png")
  read -r p_ff f_ff < <(psnr "$ffgif" "$out/ref-ffmpeg/f%04d.png")
  read -r p_gs f_gs < <(psnr "$out/gifsicle.gif" "$out/ref-ffmpeg/f%04d.png")
  read -r p_gski f_gski < <(psnr "$gsgif" "$out/ref-ffmpeg/f%04d.png")
  read -r p_same f_same < <(psnr "$same/frames.gif" "$out/ref-ffmpeg/f%04d.png")
  s_same=$(ssim "$same/frames.gif" "$out/ref-ffmpeg/f%04d.png")
  s_best=$(ssim "$best" "$out/ref-mottlecast/f%04d.png") s_256=$(ssim "$win" "$out/ref-mottlecast/f%04d.png")
  s_hifi=$(ssim "$hifi" "$out/ref-mottlecast/f%04d.png") s_ff=$(ssim "$ffgif" "$out/ref-ffmpeg/f%04d.png")
  s_gs=$(ssim "$out/gifsicle.gif" "$out/ref-ffmpeg/f%04d.png") s_gski=$(ssim "$gsgif" "$out/ref-ffmpeg/f%04d.png")

  echo
  echo "Clip $clip ($(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=s=x:p=0 "$src"), ${rate} fps)"
  row() { printf '%-28s %9s %9s %10s %9s %7s %7s\n' "$@"; }
  row tool "time (s)" "peak MB" "size (KB)" "PSNR dB" SSIM frames
  row "mottlecast-cli best" "$t_best" "$(mb "$m_best")" "$(kb "$best")" "$p_best" "$s_best" "$f_best"
  row "mottlecast-cli win256" "$t_256" "$(mb "$m_256")" "$(kb "$win")" "$p_256" "$s_256" "$f_256"
  row "mottlecast-cli hifi" "$t_hifi" "$(mb "$m_hifi")" "$(kb "$hifi")" "$p_hifi" "$s_hifi" "$f_hifi"
  row "ffmpeg palettegen+paletteuse" "$t_ff" "$(mb "$m_ff")" "$(kb "$ffgif")" "$p_ff" "$s_ff" "$f_ff"
  row "ffmpeg + gifsicle -O3" "$t_ffgs" "$(mb "$m_ffgs")" "$(kb "$out/gifsicle.gif")" "$p_gs" "$s_gs" "$f_gs"
  row "ffmpeg PNGs + gifski" "$t_gski" "$(mb "$m_gski")" "$(kb "$gsgif")" "$p_gski" "$s_gski" "$f_gski"
  row "hifi on gifski's frames" "($t_same)" "$(mb "$m_same")" "$(kb "$same/frames.gif")" "$p_same" "$s_same" "$f_same"
  row "floor: ffmpeg decode only" "$t_floor" "$(mb "$m_floor")" - - - -
  echo "hifi by its own measure (--measure, against the frames as mottlecast decoded them): ${hifi_own:-NA}"
  summaries+=("$(awk -v clip="$clip" -v tb="$t_best" -v t2="$t_256" -v tf="$t_ff" -v sb="$(bytes "$best")" \
    -v s2="$(bytes "$win")" -v sg="$(bytes "$out/gifsicle.gif")" -v pb="$p_best" -v p2="$p_256" -v pf="$p_ff" '
    function ratio(a, b) { return (a == "NA" || b == "NA" || b + 0 == 0) ? "NA" : sprintf("%.2fx", a / b) }
    function diff(a, b) { return (a == "NA" || b == "NA" || a == "inf" || b == "inf") ? "NA" : sprintf("%+.2f dB", a - b) }
    function known(v) { return v != "NA" && v != "" }
    function verdict(ok) { return ok ? "met" : "missed" }
    BEGIN {
      printf "%-17s time: best %s, win256 %s | size: best %s, win256 %s | PSNR: best %s, win256 %s\n",
        clip, ratio(tb, tf), ratio(t2, tf), ratio(sb, sg), ratio(s2, sg), diff(pb, pf), diff(p2, pf)
      if (known(tb) && known(t2) && known(tf) && known(sb) && known(s2) && known(sg) && known(pb) && known(p2) && known(pf))
        printf "%-17s targets: win256 faster than ffmpeg %s; best within 2x of ffmpeg %s; size within 1.5x at equal or better PSNR: best %s, win256 %s\n",
          "", verdict(t2 < tf), verdict(tb <= 2 * tf), verdict(sb <= 1.5 * sg && pb >= pf), verdict(s2 <= 1.5 * sg && p2 >= pf)
    }')")
  summaries+=("$(awk -v clip="$clip" -v th="$t_hifi" -v tg="$t_gski" -v sh="$(bytes "$hifi")" -v sg="$(bytes "$gsgif")" \
    -v ph="$p_hifi" -v pg="$p_gski" -v ps="$p_same" -v ss="$(bytes "$same/frames.gif")" '
    function known(v) { return v != "NA" && v != "" && v != "inf" }
    function verdict(ok) { return ok ? "met" : "missed" }
    BEGIN {
      if (!(known(th) && known(tg) && known(sh) && known(sg) && known(ph) && known(pg))) {
        printf "%-17s hifi against gifski: NA\n", clip; exit
      }
      printf "%-17s hifi against gifski: PSNR %+.2f dB (%s), size %.2fx (%s), time %.2fx (%s)\n", clip,
        ph - pg, verdict(ph >= pg), sh / sg, verdict(sh <= sg), th / tg, verdict(th <= tg)
      if (known(ps) && known(ss))
        printf "%-17s hifi on gifski'"'"'s own frames: PSNR %+.2f dB (%s), size %.2fx (%s)\n", "",
          ps - pg, verdict(ps >= pg), ss / sg, verdict(ss <= sg)
    }')")
done

echo
echo "Ours relative to ffmpeg (time: two-pass ffmpeg; size: ffmpeg + gifsicle -O3; PSNR: ffmpeg's GIF)"
printf '%s\n' "${summaries[@]}"
