#!/usr/bin/env bash
# The source tree's licence: LICENSE holds the GNU GPL version 3 in full, and
# the copyright file and the AppStream metadata that the package ships say
# GPL-3.0-or-later, as the README does.
set -euo pipefail

: "${SOURCE_DIR:?the source tree}"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

licence="$SOURCE_DIR/LICENSE"
[ -f "$licence" ] || fail "no LICENSE file"
head -n 2 "$licence" | tr -s ' ' | grep -q 'GNU GENERAL PUBLIC LICENSE' ||
  fail "LICENSE is not the GNU GPL"
grep -q 'Version 3, 29 June 2007' "$licence" || fail "LICENSE is not version 3 of the GPL"
grep -q 'END OF TERMS AND CONDITIONS' "$licence" || fail "LICENSE is not the licence's full text"
# Debian and Ubuntu ship the same text.
if [ -f /usr/share/common-licenses/GPL-3 ]; then
  cmp -s "$licence" /usr/share/common-licenses/GPL-3 || fail "LICENSE differs from the GPL's text"
fi
grep -qx 'License: GPL-3+' "$SOURCE_DIR/desktop/copyright" || fail "the copyright file names another licence"
grep -q '<project_license>GPL-3.0-or-later</project_license>' \
  "$SOURCE_DIR/desktop/org.pippalee.pippalee.metainfo.xml" || fail "the metadata names another licence"
grep -q 'GPL-3.0-or-later' "$SOURCE_DIR/README.md" || fail "the README does not name the licence"
echo "ok"
