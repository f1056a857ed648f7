#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the Debian package from a build folder into a scratch folder, unpacks it into a scratch
# root, and checks that everything a user gets is there and works, built hardened, and that
# lintian finds no error in it. A cross build's package is for its architecture (ARCH), and
# its programs run under EMULATOR (qemu-aarch64-static, say); the package's contents are listed.
# usage: check-package.sh BUILD_DIR SCRATCH_DIR VERSION [ARCH EMULATOR]
set -euo pipefail
build=$1 scratch=$2 version=$3 arch=${4:-$(dpkg --print-architecture)}
read -r -a run <<<"${5:-}"
rm -rf "$scratch"
mkdir -p "$scratch"
fail() { echo "check-package: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack failed"; }
deb="$scratch/velmira_${version}_$arch.deb"
[ -f "$deb" ] || fail "no $deb"
dpkg-deb --contents "$deb"

fields=$(dpkg-deb --field "$deb" Package Version Architecture Section Depends Suggests Description)
for want in "Package: velmira" "Version: $version" "Architecture: $arch" "Section: graphics" "libxcb1" \
            "libxcb-shm0" "libxcb-icccm4" "libgif7" "libpng16-16" "rotating star field" \
            "Suggests: xscreensaver"; do
  grep -qF "$want" <<<"$fields" || fail "the control fields lack '$want': $fields"
done
# The window is XCB's alone.
! grep -qiE "sdl|libx11-6" <<<"$fields" || fail "the package depends on SDL or Xlib: $fields"

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
for file in usr/bin/velmira usr/bin/velmira-record \
            usr/share/man/man1/velmira.1.gz usr/share/man/man1/velmira-record.1.gz \
            usr/share/applications/org.velmira.velmira.desktop \
            usr/share/metainfo/org.velmira.velmira.metainfo.xml \
            usr/share/icons/hicolor/scalable/apps/velmira.svg \
            usr/share/doc/velmira/copyright usr/share/doc/velmira/changelog.gz \
            usr/share/xscreensaver/config/velmira.xml; do
  [ -f "$root/$file" ] || fail "$file is missing"
done
# The hack is a relative link to the program, as xscreensaver finds it by name.
hack=usr/libexec/xscreensaver/velmira
[ -L "$root/$hack" ] || fail "$hack is not a link"
[ "$(readlink "$root/$hack")" = ../../bin/velmira ] || fail "$hack points to $(readlink "$root/$hack")"
[ "$("${run[@]}" "$root/$hack" --version)" = "velmira $version" ] || fail "$hack --version"
python3 - "$root/usr/share/xscreensaver/config/velmira.xml" <<'PYTHON' ||
import re, sys, xml.etree.ElementTree as tree
saver = tree.parse(sys.argv[1]).getroot()
assert saver.tag == "screensaver" and saver.get("name") == "velmira", saver.attrib
assert [c.get("arg") for c in saver.iter("command")] == ["--root"]
# As a stock hack's: a first paragraph the settings window shows on one line (theirs run from 19
# to about 90 characters; a longer one widens the window past a laptop's screen), and last the
# "Written by ...; YEAR." line it shows under it.
paragraphs = [" ".join(p.split()) for p in re.split(r"\n\s*\n", saver.findtext("_description", ""))]
paragraphs = [p for p in paragraphs if p]
assert len(paragraphs) >= 2 and len(paragraphs[0]) <= 80, paragraphs
assert re.fullmatch(r"Written by [^;]+; \d{4}\.", paragraphs[-1]), paragraphs[-1]
PYTHON
  fail "velmira.xml is not the hack's settings"
# The settings window's preview runs that command with --window-id ID appended: taken (with no
# display to draw on, code 1), not refused (code 2).
code=0
env -u DISPLAY -u WAYLAND_DISPLAY "${run[@]}" "$root/$hack" --root --window-id 0x804A23 2>/dev/null || code=$?
[ "$code" -eq 1 ] || fail "$hack --root --window-id ID: exit code $code"
for size in 16 32 48 64 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/velmira.png"
  [ -f "$icon" ] || fail "the $size-pixel icon is missing"
  file "$icon" | grep -q "$size x $size" || fail "the $size-pixel icon is $(file -b "$icon")"
done

# Built hardened as Debian builds its packages. Control-flow protection is compiled in, but
# Debian 12's C library start files carry no CET note, so the linked programs cannot claim it.
# (hardening-check reads instructions as x86's: on another architecture it says nothing of
# stack clash protection, and objdump's complaint is left out.)
hardening-check --nocfprotection --quiet "$root/usr/bin/velmira" "$root/usr/bin/velmira-record" \
  2>/dev/null ||
  fail "velmira or velmira-record is not hardened"

[ "$("${run[@]}" "$root/usr/bin/velmira" --version)" = "velmira $version" ] ||
  fail "velmira --version"
[ "$("${run[@]}" "$root/usr/bin/velmira-record" --version)" = "velmira-record $version" ] ||
  fail "velmira-record --version"
"${run[@]}" "$root/usr/bin/velmira-record" --frames 3 --start 12:00:00 "$scratch/three.gif" >/dev/null ||
  fail "the installed velmira-record cannot record"
file "$scratch/three.gif" | grep -q "GIF image data" || fail "no GIF recorded"
for page in velmira velmira-record; do
  warnings=$(man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
done

lintian --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1 || true
if grep -q '^E:' "$scratch/lintian.log"; then
  cat "$scratch/lintian.log"
  fail "lintian found errors"
fi
grep '^W:' "$scratch/lintian.log" || true
echo "check-package: $deb is complete"
