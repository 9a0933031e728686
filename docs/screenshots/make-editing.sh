#!/bin/bash
# Makes the before/after pictures of crop and caption in the README from the sample clip,
# with the built mottlecast-cli (run from the repository's folder after a build).
set -euo pipefail
cli=${1:-build/src/cli/mottlecast-cli}
out=docs/screenshots
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
still() {  # still NAME OPTIONS...: the picture at 3 s as NAME.png
  local name=$1
  shift
  "$cli" convert samples/sample.mp4 --start 3 --end 3.1 --format png -q --overwrite -o "$work/$name" "$@" >/dev/null
  mv "$work/$name"/sample0.png "$out/$name.png"
}
still editing-before
still editing-crop --crop 160:160:80:40
still editing-caption --crop 160:160:80:40 --caption "Mottlecast" --caption "crop + caption" --caption-size 18
