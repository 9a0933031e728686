#!/usr/bin/env bash
# Packs the finished build into the Debian package in a throwaway folder (nothing is built
# here), checks its fields and contents, runs lintian on it, validates the desktop entry,
# AppStream data, manual pages and completion, then unpacks it into a throwaway root and runs
# mottlecast-cli there.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR APP_ID VERSION WITH_WINDOWS(1/0)
set -euo pipefail

build=$1
source=$2
appid=$3
version=$4
windows=${5:-1}
arch=$(dpkg --print-architecture)

work=$(mktemp -d "${TMPDIR:-/tmp}/mottlecast-package-XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
check() {  # check "what" command...
  local what=$1
  shift
  "$@" > "$work/check.out" 2>&1 || { fail "$what"; sed 's/^/    /' "$work/check.out" >&2; }
}

# This test packs what the build made; it never builds.
programs=(mottlecast-cli)
[ "$windows" = 1 ] && programs+=(Mottlecast)
for made in src/cli/mottlecast-cli packaging/docs/mottlecast-cli.1.gz packaging/docs/Mottlecast.1.gz \
            packaging/docs/mottlecast-cli.bash $([ "$windows" = 1 ] && echo src/app/Mottlecast); do
  if [ ! -e "$build/$made" ]; then
    echo "FAIL: $build/$made is missing: build everything first (cmake --build build)" >&2
    exit 1
  fi
done

mkdir "$work/out"
if ! (cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1); then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack could not make the package" >&2
  exit 1
fi
deb="$work/out/mottlecast_${version}_${arch}.deb"
if [ ! -f "$deb" ]; then
  ls -l "$work/out" >&2
  echo "FAIL: no package named mottlecast_${version}_${arch}.deb" >&2
  exit 1
fi

# --- Fields -------------------------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = mottlecast ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = video ] || fail "Section is '$(field Section)'"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer '$(field Maintainer)' is not 'Name <mail>'"
[[ "$(field Homepage)" == https://* ]] || fail "Homepage is '$(field Homepage)'"
[ "$(field Description | head -1)" = "video to GIF converter" ] || fail "Description summary is '$(field Description | head -1)'"
[ "$(field Description | wc -l)" -ge 2 ] || fail "Description has no long text"
if field Description | awk 'length > 80 { found = 1 } END { exit !found }'; then
  fail "Description lines longer than 80 columns: $(field Description | awk 'length > 80')"
fi
# Depends are computed from the binaries: the libraries they link must all be named.
depends=$(field Depends)
for library in libavcodec libavformat libavutil libswscale libmagick++ libexif libass libqt6widgets6 libqt6gui6 libc6 libstdc++6 fonts-dejavu-core; do
  grep -q "$library" <<< "$depends" || fail "Depends does not name $library: $depends"
done

# --- Contents -----------------------------------------------------------------------------
dpkg-deb -c "$deb" > "$work/contents"
awk '{print $1, $6}' "$work/contents" > "$work/listing"
expect_file() {  # expect_file PATH MODE
  grep -qxF -- "$2 $1" "$work/listing" || fail "the package lacks $1 with mode $2"
}
[ "$windows" = 1 ] && expect_file ./usr/bin/Mottlecast -rwxr-xr-x
expect_file ./usr/bin/mottlecast-cli -rwxr-xr-x
expect_file "./usr/share/applications/$appid.desktop" -rw-r--r--
expect_file "./usr/share/metainfo/$appid.metainfo.xml" -rw-r--r--
expect_file ./usr/share/icons/hicolor/scalable/apps/mottlecast.svg -rw-r--r--
expect_file ./usr/share/man/man1/mottlecast-cli.1.gz -rw-r--r--
expect_file ./usr/share/man/man1/Mottlecast.1.gz -rw-r--r--
expect_file ./usr/share/bash-completion/completions/mottlecast-cli -rw-r--r--
expect_file ./usr/share/doc/mottlecast/copyright -rw-r--r--
expect_file ./usr/share/doc/mottlecast/changelog.gz -rw-r--r--
expect_file ./usr/share/lintian/overrides/mottlecast -rw-r--r--
expect_file ./usr/share/mottlecast/ drwxr-xr-x
expect_file ./usr/share/mottlecast/destinations.ini -rw-r--r--
if awk '{print $2}' "$work/listing" | grep -v -e '^\./$' -e '^\./usr/' > "$work/outside"; then
  fail "files outside /usr: $(tr '\n' ' ' < "$work/outside")"
fi
if awk '{print $2}' "$work/contents" | grep -v '^root/root$' > "$work/owners"; then
  fail "files not owned by root: $(sort -u "$work/owners" | tr '\n' ' ')"
fi

# --- lintian ------------------------------------------------------------------------------
# Clean at the default level (no error, no warning); with --pedantic and the information tags
# no hardening item and no section a stripped program should not have. Other remarks are shown.
if ! command -v lintian > /dev/null; then
  fail "lintian is not installed (scripts/install-deps installs it)"
else
  status=0
  lintian --pedantic -I "$deb" > "$work/lintian.out" 2>&1 || status=$?
  # 1 means tags were found, which the checks below judge; more means lintian itself failed.
  [ "$status" -le 1 ] || { fail "lintian did not run (exit $status)"; cat "$work/lintian.out" >&2; }
  grep -v 'running with root privileges' "$work/lintian.out" > "$work/lintian.tags" || true
  if grep -E '^[EW]: ' "$work/lintian.tags" > "$work/lintian.bad"; then
    fail "lintian reports errors or warnings:"
    sed 's/^/    /' "$work/lintian.bad" >&2
  fi
  if grep -E 'hardening-|binary-has-unneeded-section' "$work/lintian.tags" > "$work/lintian.bad"; then
    fail "lintian --pedantic reports hardening or unneeded sections:"
    sed 's/^/    /' "$work/lintian.bad" >&2
  fi
  if grep -E '^[IPX]: ' "$work/lintian.tags" > "$work/lintian.rest"; then
    echo "lintian's other remarks:" >&2
    sed 's/^/    /' "$work/lintian.rest" >&2
  fi
fi

# --- Unpacked into a throwaway root ----------------------------------------------------------
root="$work/root"
dpkg -x "$deb" "$root"
usr="$root/usr"

check "desktop-file-validate" desktop-file-validate "$usr/share/applications/$appid.desktop"
[ ! -s "$work/check.out" ] || { fail "desktop-file-validate has remarks"; cat "$work/check.out" >&2; }
desktop="$usr/share/applications/$appid.desktop"
grep -qx 'Exec=Mottlecast %f' "$desktop" || fail "the desktop entry does not start 'Mottlecast %f'"
grep -qx 'Icon=mottlecast' "$desktop" || fail "the desktop entry's icon is not mottlecast"
grep -qx 'GenericName=Video to GIF converter' "$desktop" || fail "the desktop entry's generic name"
for type in video/mp4 video/x-matroska video/webm video/quicktime video/x-msvideo; do
  grep -q "^MimeType=.*$type;" "$desktop" || fail "the desktop entry does not open $type"
done

metainfo="$usr/share/metainfo/$appid.metainfo.xml"
check "appstreamcli validate" appstreamcli validate --no-net "$metainfo"
# One id for the desktop entry and the component, under the home page's domain; one icon.
grep -q "<id>$appid</id>" "$metainfo" || fail "the metainfo's id is not $appid"
grep -q "<launchable type=\"desktop-id\">$appid.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch the desktop entry"
homepage=$(sed -n 's|.*<url type="homepage">\(.*\)</url>.*|\1|p' "$metainfo")
[ "$homepage" = "$(field Homepage)" ] || fail "the metainfo's home page '$homepage' is not the package's '$(field Homepage)'"
reversed=$(sed -E 's|^[a-z]+://([^/:]+).*|\1|' <<< "$homepage" | awk -F. '{ for (i = NF; i > 0; i--) printf "%s%s", $i, (i > 1 ? "." : "") }')
[[ "$appid" == "$reversed" || "$appid" == "$reversed".* ]] || fail "the id $appid is not under the home page's domain ($reversed)"
icon=$(sed -n 's/^Icon=//p' "$desktop")
grep -q "<icon type=\"stock\">$icon</icon>" "$metainfo" || fail "the metainfo's icon is not the desktop entry's ($icon)"
[ -f "$usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no icon $icon.svg in the hicolor theme"
grep -q '<screenshot type="default">' "$metainfo" || fail "the metainfo has no screenshot"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo's release is not $version"

# The changelog is the version packed; the copyright file is machine-readable with a notice.
zcat "$usr/share/doc/mottlecast/changelog.gz" | head -1 | grep -q "^mottlecast ($version) " ||
  fail "the changelog's first entry is not $version: $(zcat "$usr/share/doc/mottlecast/changelog.gz" | head -1)"
copyright="$usr/share/doc/mottlecast/copyright"
head -1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable form"
grep -qE '^Copyright: [0-9]{4}' "$copyright" || fail "the copyright file has no notice with a year"
license=$(sed -n 's/^License: //p' "$copyright" | head -1)
[ "$(grep -c "^License: $license\$" "$copyright")" -eq 2 ] || fail "the copyright file has no License paragraph for $license"

check "the icon is a picture" /usr/bin/identify "$usr/share/icons/hicolor/scalable/apps/mottlecast.svg"

for page in mottlecast-cli Mottlecast; do
  zcat "$usr/share/man/man1/$page.1.gz" > "$work/$page.1"
  groff -man -ww -z "$work/$page.1" > "$work/groff.out" 2>&1 || fail "groff cannot render $page.1"
  [ ! -s "$work/groff.out" ] || { fail "groff warns about $page.1"; cat "$work/groff.out" >&2; }
  grep -q "^\\.TH $(tr '[:lower:]' '[:upper:]' <<< "$page" | sed 's/-/\\\\-/g') 1 " "$work/$page.1" || fail "$page.1 has no title line"
done
check "the bash completion parses" bash -n "$usr/share/bash-completion/completions/mottlecast-cli"
check "the bash completion defines its function" bash -c \
  'source "$1" && complete -p mottlecast-cli | grep -q _mottlecast_cli' bash "$usr/share/bash-completion/completions/mottlecast-cli"

# The installed programs find every library they need.
for program in "${programs[@]}"; do
  if ldd "$usr/bin/$program" | grep -q 'not found'; then fail "$program misses libraries: $(ldd "$usr/bin/$program" | grep 'not found')"; fi
done

# The installed command line works from the throwaway root.
cli="$usr/bin/mottlecast-cli"
[ "$("$cli" --version)" = "mottlecast-cli $version" ] || fail "--version says '$("$cli" --version)'"
sample="$source/samples/sample.mp4"
if probe=$("$cli" probe "$sample" 2> "$work/probe.err"); then
  expected=$("$build/src/cli/mottlecast-cli" probe "$sample")
  [ "$probe" = "$expected" ] || fail "the installed probe says '$probe', the built one '$expected'"
  grep -q 'Frame Rate' <<< "$probe" || fail "probe printed no frame rate: $probe"
else
  fail "the installed mottlecast-cli cannot probe the sample: $(cat "$work/probe.err")"
fi
mkdir "$work/gifs"
if "$cli" convert "$sample" --start 0 --end 1 --ips 5 --width 80 -q -o "$work/gifs" > "$work/convert.out" 2>&1; then
  written=$(head -1 "$work/convert.out")
  [ -s "$written" ] || fail "convert printed '$written' but wrote no file"
  [ "$(head -c 6 "$written")" = GIF89a ] || fail "convert wrote no GIF"
else
  fail "the installed mottlecast-cli cannot convert the sample: $(cat "$work/convert.out")"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures packaging check(s) failed" >&2
  exit 1
fi
echo "package $(basename "$deb") checked"
