#!/usr/bin/env bash
# What the Debian package holds and declares: the installed layout, the menu
# entry and the AppStream metadata under their validators, the icons at every
# size from one drawing, the manual page, the dependencies, the licence and
# the maintainer, and no lintian error (its warnings are printed).
set -euo pipefail

: "${PIPPALEE_DEB:?the Debian package}"
WORK=$(mktemp -d /tmp/pippalee-package-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

[ -f "$PIPPALEE_DEB" ] || fail "no package $PIPPALEE_DEB"
case "$(basename "$PIPPALEE_DEB")" in
  pippalee_*_"$(dpkg --print-architecture)".deb) ;;
  *) fail "$(basename "$PIPPALEE_DEB") is not named pippalee_<version>_<arch>.deb" ;;
esac
tree="$WORK/tree"
dpkg-deb -x "$PIPPALEE_DEB" "$tree"
usr="$tree/usr"

# The layout: each path as a program (x), a folder (d) or a file (f).
while read -r kind path; do
  case "$kind" in
    x) [ -f "$usr/$path" ] && [ -x "$usr/$path" ] ;;
    d) [ -d "$usr/$path" ] ;;
    f) [ -f "$usr/$path" ] ;;
  esac || fail "usr/$path is missing or of the wrong kind ($kind)"
done <<'LAYOUT'
x bin/pippalee
x bin/pippalee-book
x lib/pippalee/pippalee
d share/pippalee/books
d share/pippalee/wave
d share/pippalee/midi
f share/pippalee/about.doc
f share/pippalee/books/splash.png
f share/applications/pippalee.desktop
f share/metainfo/org.pippalee.pippalee.metainfo.xml
f share/man/man6/pippalee.6.gz
f share/man/man1/pippalee-book.1.gz
f share/doc/pippalee/copyright
LAYOUT
file -b "$usr/lib/pippalee/pippalee" | grep -q '^ELF' || fail "lib/pippalee/pippalee is not a program"
file -b "$usr/bin/pippalee-book" | grep -q '^ELF' || fail "bin/pippalee-book is not a program"
leftovers=$(find "$usr/share/pippalee" -iname test.dat -o -iname image.wmf)
[ -z "$leftovers" ] || fail "what a run leaves is packaged: $leftovers"
writable=$(find "$tree" -perm /022 ! -type l)
[ -z "$writable" ] || fail "writable by others than the owner: $writable"

desktop-file-validate "$usr/share/applications/pippalee.desktop" || fail "the desktop entry is not valid"
appstreamcli validate --no-net "$usr/share/metainfo/org.pippalee.pippalee.metainfo.xml" ||
  fail "the AppStream metadata is not valid"
# The menu entry starts the launcher and shows the installed icon.
grep -qx 'Exec=pippalee' "$usr/share/applications/pippalee.desktop" || fail "the entry does not run pippalee"
grep -qx 'Icon=pippalee' "$usr/share/applications/pippalee.desktop" || fail "the entry shows another icon"
# Its two actions open the books folder and the record window.
entry="$usr/share/applications/pippalee.desktop"
action() { awk -v g="[Desktop Action $1]" '$0 == g {a=1; next} /^\[/{a=0} a' "$entry"; }
action make-book >"$WORK/action.txt"
grep -qx 'Name=Make a book' "$WORK/action.txt" && grep -qx 'Exec=pippalee-book folder' "$WORK/action.txt" ||
  fail "the entry has no action that opens the books folder"
action record-book >"$WORK/action.txt"
grep -qx 'Name=Record a book' "$WORK/action.txt" && grep -qx 'Exec=pippalee-book record' "$WORK/action.txt" ||
  fail "the entry has no action that opens the record window"
grep -qx 'Actions=make-book;record-book;' "$entry" || fail "the actions are not listed"
grep -q '<launchable type="desktop-id">pippalee.desktop</launchable>' \
  "$usr/share/metainfo/org.pippalee.pippalee.metainfo.xml" || fail "the metadata does not launch the entry"

# Every size shows the same drawing: each icon and the 32-pixel one, brought
# to the smaller of their sizes, are alike.
icons="$usr/share/icons/hicolor"
for size in 16 24 32 48 64 128 256; do
  icon="$icons/${size}x${size}/apps/pippalee.png"
  [ -f "$icon" ] || fail "no ${size}-pixel icon"
  [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "the ${size}-pixel icon has another size"
  small=$((size < 32 ? size : 32))
  convert "$icon" -scale "${small}x${small}" "$WORK/a.png"
  convert "$icons/32x32/apps/pippalee.png" -scale "${small}x${small}" "$WORK/b.png"
  # The root mean square difference, 0 to 1; a mirrored drawing is 0.2 away,
  # the blending at a size of one and a half 0.08.
  error=$(compare -metric RMSE "$WORK/a.png" "$WORK/b.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/' || true)
  awk -v e="$error" 'BEGIN{exit !(e != "" && e < 0.1)}' ||
    fail "the ${size}-pixel icon is another drawing (difference $error)"
done

# The licence: GPL-3.0-or-later in the copyright file (machine-readable, as
# lintian reads it) and in the AppStream metadata; and no web address the
# project does not have.
copyright="$usr/share/doc/pippalee/copyright"
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" ||
  fail "the copyright file is not in the machine-readable format"
awk '/^Files: \*$/ { files = 1; next } files && /^License:/ { print $2; exit }' "$copyright" |
  grep -qx 'GPL-3+' || fail "the copyright file does not put all files under GPL-3+"
grep -q '/usr/share/common-licenses/GPL-3' "$copyright" || fail "the copyright file does not point to the GPL"
metainfo="$usr/share/metainfo/org.pippalee.pippalee.metainfo.xml"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" ||
  fail "the AppStream metadata does not name GPL-3.0-or-later"
grep -Eq 'https?://' "$metainfo" && fail "the AppStream metadata names a web address: $(grep -Eo 'https?://[^<]*' "$metainfo")"

# The maintainer is the build's setting; left at its default, it names a
# reserved domain, not an address that seems real.
: "${PIPPALEE_MAINTAINER:?the maintainer the build names}"
: "${PIPPALEE_DEFAULT_MAINTAINER:?the maintainer named when the build names none}"
grep -Eq '@[^>]*\.(invalid|example|test)>$' <<<"$PIPPALEE_DEFAULT_MAINTAINER" ||
  fail "the default maintainer $PIPPALEE_DEFAULT_MAINTAINER is not on a reserved domain"
maintainer=$(dpkg-deb -f "$PIPPALEE_DEB" Maintainer)
[ "$maintainer" = "$PIPPALEE_MAINTAINER" ] || fail "the maintainer is $maintainer, not the build's $PIPPALEE_MAINTAINER"

for page in man6/pippalee.6.gz man1/pippalee-book.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$usr/share/man/$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "the manual page $page has faults: $warnings"
done

depends=$(dpkg-deb -f "$PIPPALEE_DEB" Depends)
# Libraries by the names of the system it is built on: libcups2t64 from
# Debian 13 and Ubuntu 24.04 on.
for need in timgm6mb-soundfont xdg-utils fonts-liberation fonts-dejavu-core libsdl2-2.0-0 \
  'libcups2(t64)?' festival festvox-us-slt-hts; do
  grep -Eq "(^|, )$need( |,|$)" <<<"$depends" || fail "the package does not depend on $need: $depends"
done

lintian --tag-display-limit 0 "$PIPPALEE_DEB" >"$WORK/lintian.txt" 2>&1 || true
cat "$WORK/lintian.txt"
grep -q '^E: ' "$WORK/lintian.txt" && fail "lintian reports errors"
echo "ok"
