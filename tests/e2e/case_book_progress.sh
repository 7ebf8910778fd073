#!/usr/bin/env bash
# The book maker's progress window (pippalee-book progress DELAY, fed steps
# on its input): it names the book and page and shows how far the making is,
# and ends with its input. Input that ends within the delay shows nothing.
source "$(dirname "$0")/lib.sh"
start_display

# Quick making: the input ends long before the delay, nothing is shown.
mkfifo "$WORK/quick"
"$PIPPALEE" progress 60000 <"$WORK/quick" >"$OUT/quick.log" 2>&1 &
quick=$!
PIDS+=("$quick")
exec 3>"$WORK/quick"
printf '3\t1\t1\t0\t1\t3 Our trip\n' >&3
exec 3>&-
wait_exit "$quick" 5 || fail "the window waited out its delay after the input ended"
[ "$EXIT_STATUS" = 0 ] || fail "it ended with status $EXIT_STATUS"
[ -z "$(xdotool search --name 'making a book' 2>/dev/null)" ] || fail "quick making showed a window"

mkfifo "$WORK/steps"
"$PIPPALEE" progress 0 <"$WORK/steps" >"$OUT/window.log" 2>&1 &
window_pid=$!
PIDS+=("$window_pid")
exec 3>"$WORK/steps"
printf '3\t1\t3\t0\t6\t3 Our trip\n' >&3
window=$(find_window "Pippalee: making a book") || fail "no progress window"

# Pixels of the bar's colour in the window, of screenshot $1.
bar_pixels() {
  local x y w h
  read -r x y w h < <(geometry "$window")
  convert "$OUT/$1.png" -crop "${w}x${h}+${x}+${y}" +repage -fuzz 10% -fill black \
    +opaque 'rgb(255,200,40)' -fill white +opaque black -format '%[fx:int(mean*w*h+0.5)]' info:
}
# Pixels of the text's white in the upper part of the window.
text_pixels() {
  local x y w h
  read -r x y w h < <(geometry "$window")
  convert "$OUT/$1.png" -crop "${w}x80+${x}+${y}" +repage -fuzz 20% -fill black +opaque white \
    -format '%[fx:int(mean*w*h+0.5)]' info:
}

SETTLE=1 shot first
[ "$(text_pixels first)" -gt 200 ] || fail "the window names no book"
[ "$(bar_pixels first)" = 0 ] || fail "the bar shows progress before any page is made"
printf '5\t2\t2\t4\t6\tÅsa'"'"'s "big" day\n' >&3
SETTLE=1 shot second
bar=$(bar_pixels second)
[ "$bar" -gt 1000 ] || fail "the bar does not grow ($bar pixels)"
[ "$(differing_in_window first second "$window")" -gt 200 ] || fail "the book and page shown did not change"
printf '5\t2\t2\t6\t6\tÅsa\n' >&3
SETTLE=1 shot last
[ "$(bar_pixels last)" -gt "$bar" ] || fail "the bar does not grow to the end"

exec 3>&-
wait_exit "$window_pid" 10 || fail "the window did not end with its input"
[ "$EXIT_STATUS" = 0 ] || fail "the window ended with status $EXIT_STATUS"
wait_gone "$window" || fail "the window is still shown"
echo "ok: bar of $bar pixels at four of six pictures"
