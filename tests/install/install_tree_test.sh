#!/usr/bin/env bash
# The tree that `cmake --install` lays out, installed into a scratch DESTDIR as
# a packager would: the program runs from there and its Help finds the
# installed guide, the desktop entry validates, the icon comes in every size,
# the guide's pages and links are complete, and the manual page renders.
# The INDI driver lands beside the program, its description file where INDI
# clients look for drivers.
# Arguments: build folder, install prefix, bin, data and man folders under it,
# the folder of the INDI driver description.
set -euo pipefail
build=$1 prefix=$2 bindir=$3 datadir=$4 mandir=$5 indixml=$6

scratch=$(mktemp -d /tmp/hvk_install_XXXXXX)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
export HVK_R4_ROOT="$scratch/data"
unset HVK_R4_GUIDE HVK_R4_CAMERA

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

DESTDIR="$scratch/dest" cmake --install "$build" > install.log
root="$scratch/dest$prefix"
root=$(realpath "$root")
guide="$root/$datadir/hvk_r4/guide"

# Everything lands under the prefix inside DESTDIR, but for the INDI driver
# description, which goes where INDI clients read it (also inside DESTDIR).
case "$indixml" in /*) xmldir="$scratch/dest$indixml" ;; *) xmldir="$root/$indixml" ;; esac
while IFS= read -r f; do
  case "$(realpath "$f")" in "$root"/* | "$(realpath -m "$xmldir")"/*) ;; *) fail "installed outside the prefix: $f" ;; esac
done < <(find "$scratch/dest" -type f)

# The INDI driver and its description in the group INDI clients list cameras under.
[ -x "$root/$bindir/indi_hvk_ccd" ] || fail "no INDI driver at $root/$bindir/indi_hvk_ccd"
xml="$xmldir/indi_hvk_ccd.xml"
if [ ! -f "$xml" ]; then
  fail "no INDI driver description at $xml"
else
  grep -q '<devGroup group="CCDs">' "$xml" || fail "the driver description is not in the group CCDs"
  grep -q '<driver name="HVK CCD">indi_hvk_ccd</driver>' "$xml" || fail "the description does not name indi_hvk_ccd"
fi

# The program.
prog="$root/$bindir/hvk_r4"
[ -x "$prog" ] || fail "no program at $prog"
"$prog" --help > help.txt || fail "hvk_r4 --help exits with $?"
grep -q -- "--udev-rule" help.txt || fail "--help does not mention --udev-rule"
rule=$("$prog" --udev-rule 04b4:8613)
[ "$rule" = 'SUBSYSTEM=="usb", ATTR{idVendor}=="04b4", ATTR{idProduct}=="8613", MODE="0660", GROUP="plugdev"' ] ||
  fail "udev rule: $rule"

# The simulated LX200 mount for other programs, beside the program.
[ -x "$root/$bindir/hvk_lx200_sim" ] || fail "no hvk_lx200_sim at $root/$bindir/hvk_lx200_sim"
"$root/$bindir/hvk_lx200_sim" --help 2>&1 | grep -q -- "--link PATH" || fail "hvk_lx200_sim --help does not mention --link"

# Help in the installed program opens the installed guide's contents page.
echo "command 112" > help_script.txt
"$prog" --headless --script help_script.txt > transcript.txt || fail "script run exits with $?"
grep -qF "\"event\":\"help\",\"path\":\"$guide/index.html\",\"shown\":true" transcript.txt ||
  fail "Help does not open the installed guide: $(cat transcript.txt)"
grep -q '"event":"box"' transcript.txt && fail "Help showed a box: $(cat transcript.txt)"

# The desktop entry.
entry="$root/$datadir/applications/hvk-r4.desktop"
if [ ! -f "$entry" ]; then
  fail "no desktop entry at $entry"
elif ! command -v desktop-file-validate > /dev/null; then
  fail "desktop-file-validate is missing (scripts/deps.sh installs desktop-file-utils)"
else
  desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
  grep -qx 'Exec=hvk_r4' "$entry" || fail "the entry does not start hvk_r4"
  grep -qx 'Icon=hvk-r4' "$entry" || fail "the entry does not name the icon"
  grep -q '^Categories=.*Science;.*Astronomy;' "$entry" || fail "the entry is not in Science;Astronomy"
fi

# The icon: the drawing and a PNG of every size, each as large as its folder says.
icons="$root/$datadir/icons/hicolor"
grep -q '<svg' "$icons/scalable/apps/hvk-r4.svg" 2> /dev/null || fail "no scalable icon"
for size in 16 32 48 64 128 256; do
  png="$icons/${size}x${size}/apps/hvk-r4.png"
  if [ ! -f "$png" ]; then fail "no icon $png"; continue; fi
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "$png is not a PNG"
  # IHDR: width and height, big-endian, at bytes 16 and 20.
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "$png is ${w}x${h}, not ${size}x${size}"
done

# The guide: a contents page and a page per menu area, every page linked from
# the contents, every local link and picture there.
pages="pictures focusing guiding telescope processing measuring files settings scripting"
[ -f "$guide/index.html" ] || fail "no contents page"
for p in $pages; do
  [ -f "$guide/$p.html" ] || fail "no guide page $p.html"
  grep -q "href=\"$p.html\"" "$guide/index.html" 2> /dev/null || fail "the contents do not link $p.html"
done
for page in "$guide"/*.html; do
  grep -q '<title>' "$page" || fail "$(basename "$page") has no title"
  while IFS= read -r target; do
    case "$target" in http:* | https:* | mailto:* | "#"*) continue ;; esac
    target=${target%%#*}
    [ -f "$guide/$target" ] || fail "$(basename "$page") links to $target, which is not installed"
  done < <(grep -oE '(href|src)="[^"]*"' "$page" | sed -E 's/^(href|src)="(.*)"$/\2/')
done

# The manual page: the sections a user looks for, rendered without warnings.
man="$root/$mandir/man1/hvk_r4.1"
if [ ! -f "$man" ]; then
  fail "no manual page at $man"
else
  for section in NAME SYNOPSIS OPTIONS ENVIRONMENT FILES; do
    grep -q "^\.SH $section" "$man" || fail "the manual page has no $section section"
  done
  for word in 'udev\\-rule' HVK_R4_ROOT HVK_R4_CAMERA desktop.ini HVK_r4.INI; do
    grep -q "$word" "$man" || fail "the manual page does not mention $word"
  done
  if command -v groff > /dev/null; then
    warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$man" 2>&1)
    [ -z "$warnings" ] || fail "groff warns about the manual page: $warnings"
  fi
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "installed tree in DESTDIR is complete"
