#!/usr/bin/env bash
# The launcher with a stand-in maker and program: the book starts in the
# folder the maker names, and in the installed content whenever the maker
# names none, names one that is not there, is missing or fails itself; a
# failing maker is written down in the log when there is one.
set -euo pipefail
: "${SOURCE_DIR:?the source tree}"
WORK=$(mktemp -d /tmp/pippalee-launcher-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

tree="$WORK/usr"
mkdir -p "$tree/bin" "$tree/lib/pippalee" "$tree/share/pippalee/books" "$WORK/composed" "$WORK/home"
cp "$SOURCE_DIR/desktop/pippalee.sh" "$tree/bin/pippalee"
# The program writes down where it runs and what it was given.
cat >"$tree/lib/pippalee/pippalee" <<'PROGRAM'
#!/bin/sh
{ pwd -P; echo "$*"; } >"$RESULT"
PROGRAM
chmod +x "$tree/bin/pippalee" "$tree/lib/pippalee/pippalee"

installed=$(cd "$tree/share/pippalee" && pwd -P)
composed=$(cd "$WORK/composed" && pwd -P)
log="$WORK/home/.local/state/pippalee/book.log"

# case | the maker's script (none: no maker) | where the book runs | log line
while IFS='|' read -r name maker expected logged; do
  rm -f "$tree/bin/pippalee-book" "$WORK/result" "$WORK/maker-args"
  rm -rf "$WORK/home/.local"
  if [ "$logged" != "-" ]; then mkdir -p "$(dirname "$log")"; fi
  if [ "$maker" != none ]; then
    printf '#!/bin/sh\necho "$*" >"%s/maker-args"\n%s\n' "$WORK" "$maker" >"$tree/bin/pippalee-book"
    chmod +x "$tree/bin/pippalee-book"
  fi
  (cd "$WORK" && env -i HOME="$WORK/home" PATH=/usr/bin:/bin RESULT="$WORK/result" \
    COMPOSED="$composed" "$tree/bin/pippalee" one "two words") 2>"$WORK/stderr" ||
    fail "$name: the launcher failed: $(cat "$WORK/stderr")"
  [ -f "$WORK/result" ] || fail "$name: the book did not start"
  want=$([ "$expected" = composed ] && echo "$composed" || echo "$installed")
  [ "$(sed -n 1p "$WORK/result")" = "$want" ] ||
    fail "$name: the book ran in $(sed -n 1p "$WORK/result"), not the $expected content"
  [ "$(sed -n 2p "$WORK/result")" = "one two words" ] || fail "$name: the arguments were lost"
  if [ "$maker" != none ]; then
    [ "$(cat "$WORK/maker-args")" = "make --content $tree/share/pippalee" ] ||
      fail "$name: the maker was run as: $(cat "$WORK/maker-args")"
  fi
  if [ "$logged" = "-" ]; then
    [ ! -e "$log" ] || fail "$name: a log was written"
  else
    grep -q "pippalee-book make failed (status $logged)" "$log" || fail "$name: the log says: $(cat "$log" 2>/dev/null)"
  fi
done <<'CASES'
composed|echo "$COMPOSED"|composed|-
some books not made|echo "$COMPOSED"; exit 1|composed|-
installed named|echo "$COMPOSED/../usr/share/pippalee"|installed|-
nothing named|true|installed|-
a folder that is not there|echo "$COMPOSED/gone"|installed|-
no maker|none|installed|127
maker crashes|kill -SEGV $$|installed|139
maker fails without a log|exit 3|installed|-
CASES
echo ok
