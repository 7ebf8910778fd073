#!/usr/bin/env bash
# A parent's own book read aloud, through the real launcher: a folder
# "3 Our trip" whose first picture has a recording beside it, whose second has
# a sentence, and whose third has neither. Clicking book 3 plays the
# recording's narration; the next click plays the sentence as the book's voice
# speaks it; the third only the click.
#
# The program keeps no record of what it plays: it is told from the files the
# book opens, watched with inotifywait. The made narrations lie in the made
# book's folder (the composed content links to them), the click in the
# installed content. The book's sound goes to SDL's dummy driver.
: "${LAUNCHER:?the launcher of the built book}"
# shellcheck disable=SC2034
PIPPALEE=$LAUNCHER
source "$(dirname "$0")/lib.sh"

[ -x "$LAUNCHER" ] || skip "no launcher at $LAUNCHER"
command -v inotifywait >/dev/null || fail "no inotifywait: tools/install-deps.sh test installs it"
installed=$(readlink -f "$(dirname "$LAUNCHER")/../share/pippalee")
[ -f "$installed/books/PL03_01b.png" ] || skip "no generated content"

USER_HOME="$WORK/home"
mkdir -p "$USER_HOME/run"
chmod 700 "$USER_HOME/run"
trip="$USER_HOME/Pictures/Pippalee/3 Our trip"
mkdir -p "$trip"
convert -size 800x600 xc:'rgb(230,0,180)' "$trip/1.png"
convert -size 640x480 xc:'rgb(250,220,0)' "$trip/2.jpg"
convert -size 300x300 xc:'rgb(240,120,0)' "$trip/3.bmp"
# The parent's reading of page 1, as a sound file at a rate of its own.
echo "Here we are at the beach." | text2wave -o "$trip/1.wav" -F 32000
printf 'The sea is blue.\n' >"$trip/2.txt"

start_display
logical_layout

(cd "$USER_HOME" &&
  exec env -i HOME="$USER_HOME" DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$USER_HOME/run" \
    PATH=/usr/bin:/bin LANG=C.UTF-8 SDL_AUDIODRIVER=dummy "$LAUNCHER") >"$OUT/book.log" 2>&1 &
BOOK_PID=$!
PIDS+=("$BOOK_PID")
go_on_to_frame

# The narrations, made and linked in under the names the book plays.
composed="$USER_HOME/.cache/pippalee/content"
for page in 01 02; do
  case "$(readlink "$composed/wave/B03_$page.wav")" in
    "$USER_HOME"/.cache/pippalee/books/03.*/B03_$page.wav) ;;
    *) fail "page $page's narration is not the made one: $(readlink "$composed/wave/B03_$page.wav")" ;;
  esac
  file -L "$composed/wave/B03_$page.wav" | grep -q 'WAVE audio, Microsoft PCM, 16 bit, mono 22050 Hz' ||
    fail "B03_$page.wav is not like the book's narrations: $(file -L "$composed/wave/B03_$page.wav")"
done
[ -z "$(find "$composed/wave/" -iname 'b03_03*')" ] || fail "page 3 has a narration"
! grep -qi 'cannot' "$USER_HOME/.local/state/pippalee/book.log" ||
  fail "the maker reported: $(cat "$USER_HOME/.local/state/pippalee/book.log")"
made=$(dirname "$(readlink -f "$composed/wave/B03_01.wav")")
click=$(find -L "$composed/wave/" -maxdepth 1 -iname click.wav | head -n1)
[ -n "$click" ] || fail "the content has no click"
click_folder=$(dirname "$(readlink -f "$click")")

opened="$WORK/opened.log"
inotifywait -m -e open --format '%f' "$made" "$click_folder" >"$opened" 2>"$OUT/inotify.log" &
PIDS+=($!)
wait_for "grep -q 'Watches established' '$OUT/inotify.log'" 100 || fail "inotifywait did not start"

# The files opened since line $1 of the log, one a line, in lower case.
opened_since() { tail -n +"$(($1 + 1))" "$opened" | tr '[:upper:]' '[:lower:]'; }

# Clicks book 3 and waits for the click the book plays as a page turns; then
# the narration it opens at once is to be $1 (lower case), or none for "-".
# A click the book let go (while its title animates) plays nothing, and is
# made again.
turn_page() {
  local want=$1 what=$2 from got
  [ "$want" = - ] && want="" || want="$want "
  for _ in 1 2 3; do
    from=$(wc -l <"$opened")
    read -r bx by < <(to_screen $((STAGE_X + 25)) $((STAGE_Y + 164)))
    xdotool mousemove "$bx" "$by" click 1
    wait_for "opened_since $from | grep -qx click.wav" 100 || continue
    sleep 2
    got=$(opened_since "$from" | { grep '^b03_' || true; } | sort -u | tr '\n' ' ')
    [ "$got" = "$want" ] || fail "$what: the book opened ${got:-no narration}"
    echo "$what"
    return 0
  done
  fail "$what: the book played nothing ($(opened_since 0 | tr '\n' ' '))"
}

turn_page b03_01.wav "page 1 plays the parent's recording"
turn_page b03_02.wav "page 2 plays the spoken sentence"
turn_page - "page 3 plays the click alone"

xdotool key Escape
# shellcheck disable=SC2016
wait_for '[ "$(active_window)" != "$frame" ] && [ -n "$(active_window)" ]' 50 || fail "Esc asked nothing"
xdotool key Return
wait_exit "$BOOK_PID" 10 || fail "Yes did not end the book"
[ "$EXIT_STATUS" = 0 ] || fail "the book ended with status $EXIT_STATUS"
echo "ok"
