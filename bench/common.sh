# Shared by the benchmark scripts (peers.sh, speed.sh, decode_once.sh); sourced after setting
# `bench` to the script's name. Sets root, build, cli, runs, limit and work from the
# environment (MOTTLECAST_BUILD_DIR, MOTTLECAST_CLI, RUNS, BENCH_TIMEOUT, BENCH_DIR) and offers
# the tool check, the gifski install, the clips every script measures on, and the timing
# (measure) and formatting (ratio, mb) of the figures.
export LC_ALL=C

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${MOTTLECAST_BUILD_DIR:-$root/build}
case $build in /*) ;; *) build=$root/$build ;; esac
cli=${MOTTLECAST_CLI:-$build/src/cli/mottlecast-cli}
runs=${RUNS:-3}
limit=${BENCH_TIMEOUT:-300}
work=${BENCH_DIR:-$build/bench-peers}
rate=30  # every clip is made at 30 frames per second

# Stops with a message when a tool or the built mottlecast-cli is missing; makes the folders.
require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$bench: $tool is missing; run scripts/install-deps" >&2; exit 1; }
  done
  [ -x "$cli" ] || { echo "$bench: $cli is missing; build it: cmake --build $build --target mottlecast-cli" >&2; exit 1; }
  mkdir -p "$work/clips" "$work/out"
}

# Sets gifski to its binary, installed for the benchmark only from the npm registry into
# <work>/gifski (nothing of it is committed); empty without npm or network.
find_gifski() {
  gifski=$work/gifski/node_modules/gifski/bin/debian/gifski
  if [ ! -x "$gifski" ] && command -v npm >/dev/null; then
    echo "installing gifski from npm into $work/gifski ..." >&2
    mkdir -p "$work/gifski"
    (cd "$work/gifski" && npm install --no-audit --no-fund gifski >/dev/null 2>&1) || echo "$bench: npm install gifski failed" >&2
  fi
  [ -x "$gifski" ] || gifski=
}

# Every clip says which matrix its colours were coded with (BT.601, the one ffmpeg converts
# RGB sources with), so every reader turns it back into the same RGB: a stream that says
# nothing leaves each decoder to guess, and HD is commonly guessed to be BT.709.
# The recipe's mark is kept in each clip; a clip made by an older recipe is made again.
recipe=peers-clips-4
tagged=(-colorspace smpte170m -color_primaries smpte170m -color_trc smpte170m -color_range tv -metadata comment=$recipe)
make_clip() {  # name, then the ffmpeg arguments that make it; made once and kept
  local name=$1
  shift
  if [ -s "$work/clips/$name" ]; then
    [ "$(ffprobe -v error -show_entries format_tags=comment -of csv=p=0 "$work/clips/$name")" = "$recipe" ] && return
  fi
  echo "making $name ..." >&2
  ffmpeg -nostdin -v error -y "$@" "${tagged[@]}" "$work/clips/$name.tmp.mp4"
  mv "$work/clips/$name.tmp.mp4" "$work/clips/$name"
}

# 1080p, 30 fps, 12 s: a turning test pattern (edges, text, a moving scale) under a
# zooming Mandelbrot inset that travels across it.
make_detail_clip() {
  make_clip detail1080.mp4 -f lavfi -i "testsrc2=s=1920x1080:r=$rate" -f lavfi -i "mandelbrot=s=480x270:r=$rate:end_scale=0.02" \
    -filter_complex "[0:v]rotate=a=t*0.15:c=navy[bg];[1:v]scale=960:540:flags=bicubic[m];[bg][m]overlay=x=(W-w)*t/12:y=(H-h)/2*(1+sin(t)),format=yuv420p" \
    -t 12 -c:v libx264 -preset veryfast -crf 20 -g 60
}
# 640 x 480, 30 fps, 12 s: slowly turning smooth colour gradients (banding shows at once);
# given colours and end points, as the gradients source picks them at random otherwise (its seed
# does not fix them in every FFmpeg), and a fixed seed for the grain.
gradient_colours="n=4:c0=0x3050a0:c1=0xd08040:c2=0x40a060:c3=0xe0e0c0"
make_gradients_clip() {
  make_clip gradients480.mp4 -f lavfi -i "gradients=s=640x480:r=$rate:speed=0.02:$gradient_colours:x0=40:y0=60:x1=600:y1=420" \
    -t 12 -c:v libx264 -preset veryfast -crf 18 -g 60 -pix_fmt yuv420p
}
# 960 x 540, 30 fps, 12 s: the same kind of gradients under film-like grain that changes
# every frame (nothing stays still for a GIF to reuse).
make_grain_clip() {
  make_clip grain540.mp4 -f lavfi -i "gradients=s=960x540:r=$rate:speed=0.02:$gradient_colours:x0=60:y0=40:x1=900:y1=500,noise=alls=10:allf=t:all_seed=3" \
    -t 12 -c:v libx264 -preset veryfast -crf 23 -g 60 -pix_fmt yuv420p
}

# 1280 x 720, 30 fps, 12 s, like filmed footage: a still, softly lit backdrop (blurred colour
# fields) with a blurred, zooming shape drifting across it, all under fine grain that changes
# every frame, as a camera's sensor gives it.
make_natural_clip() {
  make_clip natural720.mp4 -f lavfi -i "gradients=s=1280x720:r=$rate:speed=0.0005:$gradient_colours:x0=100:y0=80:x1=1180:y1=640" \
    -f lavfi -i "mandelbrot=s=480x270:r=$rate:start_scale=1.2:end_scale=0.25" \
    -filter_complex "[1:v]scale=640:360:flags=bicubic,gblur=sigma=3[m];[0:v][m]overlay=x=40+(W-w-80)*t/12:y=(H-h)/2+60*sin(t/2),noise=alls=5:allf=t:all_seed=5,format=yuv420p" \
    -t 12 -c:v libx264 -preset veryfast -crf 20 -g 60
}
# 1280 x 720, 30 fps, 12 s: a slow pan (30 pixels a second) across wide, smooth gradients.
make_pan_clip() {
  make_clip pan720.mp4 -f lavfi -i "gradients=s=1920x720:r=$rate:speed=0.002:$gradient_colours:x0=100:y0=50:x1=1800:y1=680" \
    -vf "crop=1280:720:x='t*30':y=0,format=yuv420p" -t 12 -c:v libx264 -preset veryfast -crf 18 -g 60
}

# Runs a command RUNS times under GNU time; prints "median_wall median_cpu peak_kilobytes"
# (seconds; CPU is user + system over all threads; the peak is the largest seen), or
# "NA NA NA" when a run fails or passes the time limit.
measure() {
  local walls=() cpus=() peak=0 i w u s m
  for ((i = 0; i < runs; i++)); do
    if ! timeout "$limit" /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt"; then
      echo "$bench: failed or timed out: $*" >&2
      cat "$work/stderr.txt" >&2
      echo "NA NA NA"
      return
    fi
    read -r w u s m < <(tail -n 1 "$work/time.txt")
    walls+=("$w")
    cpus+=("$(awk -v u="$u" -v s="$s" 'BEGIN { printf "%.2f", u + s }')")
    [ "$m" -gt "$peak" ] && peak=$m
  done
  local wall cpu
  wall=$(printf '%s\n' "${walls[@]}" | sort -g | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }')
  cpu=$(printf '%s\n' "${cpus[@]}" | sort -g | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }')
  echo "$wall $cpu $peak"
}

# a / b as "1.23x"; NA when either is NA or b is 0.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "NA" || b == "NA" || b + 0 == 0) print "NA"; else printf "%.2fx", a / b }'; }

# Kilobytes as megabytes with one decimal; NA stays NA.
mb() { awk -v k="$1" 'BEGIN { if (k == "NA") print "NA"; else printf "%.1f", k / 1024 }'; }
