#!/usr/bin/env bash
# Mottlecast against the tools people use today, on the same stretch of the same clips:
#   mottlecast-cli (--gif-quality best, win256 and hifi), ffmpeg's two-pass
#   palettegen/paletteuse, and the tools that read frames (gifski at its default quality and at
#   --quality 100, ImageMagick), each given the same accurately converted PNG frames.
# Each converts 2 s to 7 s at 10 images per second, 480 pixels wide. For each the table shows
# wall time (median of RUNS runs; for the frame tools it includes writing their PNGs), peak
# memory, file size, then the GIF's frames against the same frames rendered accurately from the
# video (ffmpeg's Lanczos scaling with accurate rounding and full chroma interpolation from where
# the colour samples sit, in full RGB): PSNR and SSIM, and the flicker share (of the pixels that
# stay still in that rendering from one frame to the next, the share that changes in the GIF);
# "PSNR dflt" is the PSNR against what ffmpeg's default scaling gives instead, which is what
# most people feed gifski. Two rows tell the GIF encoders from the frames: hifi on the very PNG
# frames the frame tools read, and mottlecast-cli's own frames written as BMP without a palette
# (the most any of its GIFs can reach). The floor is ffmpeg decoding the stretch alone. The
# last lines set hifi against gifski.
#
# gifski is installed for the benchmark only, from the npm registry into <BENCH_DIR>/gifski
# (nothing of it is committed); without npm or network its rows show NA.
#
# Usage: bench/peers.sh            (after building mottlecast-cli and gif_flicker, e.g. scripts/test)
# Environment: MOTTLECAST_BUILD_DIR (default build), MOTTLECAST_CLI (the binary), RUNS (3),
#              BENCH_DIR (where clips and outputs go; default <build>/bench-peers),
#              BENCH_TIMEOUT (seconds allowed for one command, default 300),
#              CLIPS (the clips to run, default all five: detail1080.mp4 gradients480.mp4
#              grain540.mp4 natural720.mp4 pan720.mp4).
set -euo pipefail
bench=peers.sh
source "$(dirname "$0")/common.sh"
require_tools ffmpeg ffprobe /usr/bin/time timeout awk
find_gifski
flicker_tool=$build/bench/gif/gif_flicker
[ -x "$flicker_tool" ] || { echo "$bench: $flicker_tool is missing; build it: cmake --build $build --target gif_flicker" >&2; exit 1; }
magick=
for candidate in magick convert-im6.q16 /usr/bin/convert; do
  if command -v "$candidate" >/dev/null; then magick=$(command -v "$candidate"); break; fi
done

# The stretch every tool is given (the clips are made at $rate frames per second).
start=2 end=7 ips=10 width=480

make_detail_clip
make_gradients_clip
make_grain_clip
make_natural_clip
make_pan_clip

# Scaling as accurate as ffmpeg makes it; the clips are H.264, whose colour samples sit on the
# left column of each pair and between the two rows (ffmpeg's scale filter assumes the centre
# otherwise). The default is what ffmpeg does when told only "lanczos".
accurate="scale=$width:-2:flags=lanczos+accurate_rnd+full_chroma_int+full_chroma_inp:in_h_chr_pos=0:in_v_chr_pos=128,format=rgb24"
default="scale=$width:-2:flags=lanczos,format=rgb24"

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

# Flicker share (percent) of a GIF against reference PNG frames: "share still".
flicker() {
  local gif=$1 reference=$2 size
  [ -s "$gif" ] || { echo "NA NA"; return; }
  size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=s=x:p=0 "$gif" | tr x ' ')
  ffmpeg -nostdin -v error -y -i "$gif" -f rawvideo -pix_fmt rgb24 "$work/shown.rgb"
  ffmpeg -nostdin -v error -y -i "$reference" -f rawvideo -pix_fmt rgb24 "$work/wanted.rgb"
  # shellcheck disable=SC2086
  "$flicker_tool" $size "$work/shown.rgb" "$work/wanted.rgb"
}

cores=$(nproc)
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "Machine: $cores cores${cpu:+, $cpu}; $runs runs per command, median wall time"
echo "Stretch ${start}s to ${end}s at $ips images per second, $width pixels wide"

summaries=()
for clip in ${CLIPS:-detail1080.mp4 gradients480.mp4 grain540.mp4 natural720.mp4 pan720.mp4}; do
  src=$work/clips/$clip
  out=$work/out/${clip%.mp4}
  rm -rf "$out" && mkdir -p "$out/best" "$out/win256" "$out/hifi"
  # The reference frames, as each tool picks them, in full RGB (a 4:2:0 reference would halve
  # its colour resolution and cap every tool's PSNR): ffmpeg's fps filter picks its own frames;
  # mottlecast keeps every (rate / ips)-th decoded frame from the start of the file and
  # includes those from the stretch's start on.
  step=$((rate / ips))
  first=$(((rate * start + step / 2) / step * step))
  pick_ffmpeg="fps=$ips"
  pick_ours="select='gte(n\,$first)*not(mod(n-$first\,$step))'"
  for kind in accurate default; do
    chain=${!kind}
    mkdir -p "$out/ref-ffmpeg-$kind" "$out/ref-mottlecast-$kind"
    ffmpeg -nostdin -v error -y -ss $start -t $((end - start)) -i "$src" -vf "$pick_ffmpeg,$chain" "$out/ref-ffmpeg-$kind/f%04d.png"
    ffmpeg -nostdin -v error -y -i "$src" -vf "$pick_ours,$chain" -fps_mode passthrough "$out/ref-mottlecast-$kind/f%04d.png"
  done

  declare -A T M G R
  ours=(convert "$src" --start $start --end $end --ips $ips --width $width --overwrite --quiet)
  for quality in best win256 hifi; do
    read -r "T[$quality]" _ "M[$quality]" < <(measure "$cli" "${ours[@]}" --gif-quality $quality -o "$out/$quality")
    G[$quality]=$out/$quality/${clip%.mp4}.gif R[$quality]=mottlecast
  done
  # The frame tools read the accurate PNG frames, which ffmpeg writes first (timed together).
  pngs="rm -rf '$out/png' && mkdir -p '$out/png' && ffmpeg -nostdin -v error -y -ss $start -t $((end - start)) -i '$src' -vf '$pick_ffmpeg,$accurate' '$out/png/f%04d.png'"
  for variant in "gifski:" "gifski-q100:--quality 100"; do
    key=${variant%%:*} options=${variant#*:}
    G[$key]=$out/$key.gif R[$key]=ffmpeg T[$key]=NA M[$key]=NA
    [ -n "$gifski" ] && read -r "T[$key]" _ "M[$key]" < <(measure bash -c "$pngs && '$gifski' -q $options --fps $ips -o '${G[$key]}' '$out'/png/f*.png")
  done
  G[magick]=$out/magick.gif R[magick]=ffmpeg T[magick]=NA M[magick]=NA
  [ -n "$magick" ] && read -r "T[magick]" _ "M[magick]" < <(measure bash -c "$pngs && '$magick' -delay 10 -loop 0 '$out'/png/f*.png -layers Optimize '${G[magick]}'")
  # ffmpeg's two passes: the palette, then the GIF with it (timed together), scaled as a user
  # who knows the accurate flags would.
  G[ffmpeg]=$out/ffmpeg.gif R[ffmpeg]=ffmpeg
  chain="$pick_ffmpeg,$accurate"
  read -r "T[ffmpeg]" _ "M[ffmpeg]" < <(measure bash -c "ffmpeg -nostdin -v error -y -ss $start -t $((end - start)) -i '$src' -vf '$chain,palettegen' '$out/palette.png' && \
    ffmpeg -nostdin -v error -y -ss $start -t $((end - start)) -i '$src' -i '$out/palette.png' -lavfi '$chain[x];[x][1:v]paletteuse' '${G[ffmpeg]}'")
  read -r t_floor _ m_floor < <(measure ffmpeg -nostdin -v error -ss $start -t $((end - start)) -i "$src" -f null -)
  # The GIF encoders alone: hifi on exactly the PNG frames the frame tools read, made into a
  # lossless RGB clip (its time is not comparable: an RGB clip decodes far faster than H.264).
  G[same]=$out/same/frames.gif R[same]=ffmpeg T[same]=NA M[same]=NA
  if [ -s "$out/png/f0001.png" ]; then
    mkdir -p "$out/same"
    ffmpeg -nostdin -v error -y -framerate $ips -i "$out/png/f%04d.png" -c:v ffv1 -pix_fmt bgr0 "$out/same/frames.mkv"
    read -r "T[same]" _ "M[same]" < <(measure "$cli" convert "$out/same/frames.mkv" --ips $ips --gif-quality hifi -o "$out/same" --overwrite --quiet)
    T[same]="(${T[same]})"
  fi
  # What the GIFs of mottlecast-cli start from: its frames without a palette, as 24-bit BMP
  # pictures (its PNG pictures have a palette of 256 colours).
  "$cli" "${ours[@]}" --format bmp -o "$out/frames" >/dev/null 2>&1 || true
  frames_bmp=$(find "$out/frames" -name '*.bmp' 2>/dev/null | sort | head -n 1)
  p_frames=NA s_frames=NA
  if [ -n "$frames_bmp" ]; then
    ffmpeg -nostdin -v error -y -pattern_type glob -i "$out/frames/*.bmp" -c:v ffv1 -pix_fmt bgr0 "$out/frames/frames.mkv"
    read -r p_frames _ < <(psnr "$out/frames/frames.mkv" "$out/ref-mottlecast-accurate/f%04d.png")
    s_frames=$(ssim "$out/frames/frames.mkv" "$out/ref-mottlecast-accurate/f%04d.png")
  fi

  echo
  echo "Clip $clip ($(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=s=x:p=0 "$src"), ${rate} fps)"
  row() { printf '%-30s %8s %8s %9s %8s %7s %8s %9s %7s\n' "$@"; }
  row tool "time (s)" "peak MB" "size (KB)" "PSNR dB" SSIM "flicker%" "PSNR dflt" frames
  declare -A P S F
  for key in hifi best win256 gifski gifski-q100 magick ffmpeg same; do
    reference="$out/ref-${R[$key]}-accurate/f%04d.png"
    read -r P[$key] frames < <(psnr "${G[$key]}" "$reference")
    S[$key]=$(ssim "${G[$key]}" "$reference")
    read -r F[$key] _ < <(flicker "${G[$key]}" "$reference")
    read -r p_default _ < <(psnr "${G[$key]}" "$out/ref-${R[$key]}-default/f%04d.png")
    case $key in
      hifi | best | win256) name="mottlecast-cli $key" ;;
      gifski) name="ffmpeg PNGs + gifski" ;;
      gifski-q100) name="ffmpeg PNGs + gifski -Q 100" ;;
      magick) name="ffmpeg PNGs + ImageMagick" ;;
      ffmpeg) name="ffmpeg palettegen+paletteuse" ;;
      same) name="hifi on the frame tools' PNGs" ;;
    esac
    row "$name" "${T[$key]}" "$(mb "${M[$key]}")" "$(kb "${G[$key]}")" "${P[$key]}" "${S[$key]}" "${F[$key]}" "$p_default" "$frames"
  done
  row "floor: ffmpeg decode only" "$t_floor" "$(mb "$m_floor")" - - - - - -
  row "mottlecast frames, no palette" - - - "$p_frames" "$s_frames" - - -
  read -r still_ours < <(flicker "${G[hifi]}" "$out/ref-mottlecast-accurate/f%04d.png" | awk '{ print $2 }')
  echo "(source pixels still from frame to frame: ${still_ours:-NA}%)"
  summaries+=("$(awk -v clip="$clip" -v th="${T[hifi]}" -v tg="${T[gifski]}" -v sh="$(bytes "${G[hifi]}")" \
    -v sg="$(bytes "${G[gifski]}")" -v ph="${P[hifi]}" -v pg="${P[gifski]}" -v qh="${S[hifi]}" -v qg="${S[gifski]}" \
    -v fh="${F[hifi]}" -v fg="${F[gifski]}" '
    function known(v) { return v != "NA" && v != "" && v != "inf" }
    function verdict(ok) { return ok ? "met" : "missed" }
    BEGIN {
      if (!(known(th) && known(tg) && known(sh) && known(sg) && known(ph) && known(pg) && known(qh) && known(qg))) {
        printf "%-17s hifi against gifski: NA\n", clip; exit
      }
      printf "%-17s hifi against gifski: PSNR %+.2f dB (%s), SSIM %+.4f (%s), size %.2fx (%s), time %.2fx (%s)", clip,
        ph - pg, verdict(ph >= pg), qh - qg, verdict(qh >= qg), sh / sg, verdict(sh <= sg), th / tg, verdict(th <= 0.5 * tg)
      if (known(fh) && known(fg)) printf ", flicker %s%% to %s%% (%s)", fh, fg, verdict(fh + 0 <= fg + 0)
      printf "\n"
    }')")
  unset T M G R P S F
done

echo
echo "Targets: hifi at least gifski's PSNR and SSIM, at most its size and half its time, no more flicker"
printf '%s\n' "${summaries[@]}"
