#!/usr/bin/env bash
# The record window, with SDL's disk audio driver as the microphone: a take of
# a known signal is kept beside the page's picture as a wave holding that
# signal, and plays back; a silent take is not kept and the window says so;
# pages turn; Esc closes. Without a microphone it says so and ends with 1;
# without a book named it shows the books to choose from.
source "$(dirname "$0")/lib.sh"
: "${RECORD_DRIVER:?the path of the test driver of the record window}"
: "${PIPPALEE_BOOK:?the path of pippalee-book}"
start_display

# The parent's books folder in a home of the test's own.
USER_HOME="$WORK/home"
BOOKS="$USER_HOME/Pictures/Pippalee"
TRIP="$BOOKS/3 Our trip"
mkdir -p "$TRIP" "$BOOKS/7 Grandma"
# Pictures the page's size, in solid colours: red above blue tells the
# picture is upright.
convert -size 590x440 xc:red -fill blue -draw "rectangle 0,220 589,439" "$TRIP/1 cat.png"
convert -size 295x220 xc:'rgb(0,128,0)' "$TRIP/2 dog.gif"
convert -size 590x440 xc:yellow -fill red -draw "rectangle 0,0 589,100" "BMP3:$TRIP/3 sun.bmp"
echo "The cat sat on the warm mat." >"$TRIP/1 cat.txt"
echo "Grandma's dog sleeps in the sun all day long, and dreams of bones." >"$TRIP/3 sun.txt"
echo "an older recording" >"$TRIP/2 dog.ogg"
convert -size 300x400 xc:lightgreen "$BOOKS/7 Grandma/1 garden.png"

# The microphone's sound: one second of a 440 Hz tone at -12 dBFS, then
# silence (the driver gives silence once the file ends).
SIGNAL="$WORK/signal.raw"
MIC="$WORK/microphone.raw"
SPEAKER="$WORK/speaker.raw"
"$RECORD_DRIVER" --signal "$SIGNAL" 1 8000 || fail "no signal written"
signal_bytes=$(stat -c %s "$SIGNAL")
[ "$signal_bytes" = 88200 ] || fail "the signal is $signal_bytes bytes"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILEIN="$MIC" SDL_DISKAUDIOFILE="$SPEAKER"

start_recorder() {
  env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME HOME="$USER_HOME" \
    "$PIPPALEE_BOOK" record "$@" >"$OUT/book.log" 2>&1 &
  REC_PID=$!
  PIDS+=("$REC_PID")
}

# The id of a window named $1 whose name xdotool cannot read (SDL's message
# box names itself in UTF-8 only), waiting for it.
find_named() {
  local id
  for _ in $(seq 100); do
    id=$(xwininfo -root -tree | grep -F "\"$1\": (" | awk '{print $1; exit}')
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

titled() { [ "$(xdotool getwindowname "$win" 2>/dev/null)" = "$1" ]; }
expect_title() { wait_for "titled '$1'" 50 || fail "the title is '$(xdotool getwindowname "$win")', not '$1'"; }

# The screen pixel of the point (ux, uy) of the window's design, 622 by 764
# units scaled to fit the window and centred in it, as the window lays out.
unit_point() {
  read -r x y w h < <(geometry "$win")
  awk -v x="$x" -v y="$y" -v w="$w" -v h="$h" -v ux="$1" -v uy="$2" 'BEGIN {
    s = w / 622; if (h / 764 < s) s = h / 764
    left = int((w - 622 * s) / 2); top = int((h - 764 * s) / 2)
    printf "%d %d\n", x + left + ux * s, y + top + uy * s }'
}

# The screen pixel at a fraction ($1, $2) of the picture (590 by 440 units
# from (16, 52)).
picture_point() { unit_point "$(awk -v f="$1" 'BEGIN { print 16 + 590 * f }')" \
  "$(awk -v f="$2" 'BEGIN { print 52 + 440 * f }')"; }

# Waits for the picture's colour $3 at fraction ($1, $2) of the picture.
expect_picture() {
  local px py
  read -r px py < <(picture_point "$1" "$2")
  for _ in $(seq 20); do
    shot picture
    [ "$(pixel picture "$px" "$py")" = "$3" ] && return 0
  done
  fail "the picture shows $(pixel picture "$px" "$py") at ($px, $py), not $3 ($4)"
}

# How many pixels of the window in screenshot $1 are exactly colour $2.
pixels_of() {
  local x y w h
  read -r x y w h < <(geometry "$win")
  convert "$OUT/$1.png" -crop "${w}x${h}+${x}+${y}" +repage -fill black +opaque "rgb($2)" \
    -fill white -opaque "rgb($2)" -format "%[fx:round(mean*w*h)]" info:
}

# Waits for at least 500 pixels of the band colour $1 (how the take went).
expect_band() {
  for _ in $(seq 20); do
    shot band
    [ "$(pixels_of band "$1")" -ge 500 ] && return 0
  done
  fail "no band of $1 after the take ($2)"
}

# Records a take: Space, $1 seconds of the microphone, Space.
take() {
  xdotool key space
  sleep "$1"
  xdotool key space
}

# Fails unless $1 is a 44,100 Hz 16-bit mono PCM wave whose sound is the
# signal and then silence, at least $2 seconds long.
expect_signal_wave() {
  local f=$1 size
  size=$(stat -c %s "$f")
  [ "$(head -c 4 "$f")" = RIFF ] && [ "$(dd if="$f" bs=1 skip=8 count=8 2>/dev/null)" = "WAVEfmt " ] ||
    fail "$f is not a wave"
  read -r format channels < <(od -An -tu2 -j20 -N4 "$f")
  read -r rate < <(od -An -tu4 -j24 -N4 "$f")
  read -r bits < <(od -An -tu2 -j34 -N2 "$f")
  read -r data < <(od -An -tu4 -j40 -N4 "$f")
  [ "$format $channels $rate $bits" = "1 1 44100 16" ] ||
    fail "$f: format $format, $channels channels, $rate Hz, $bits bits"
  [ "$data" = $((size - 44)) ] || fail "$f: $data bytes of sound in a file of $size"
  [ "$data" -ge $(($2 * 88200)) ] || fail "$f holds only $data bytes of sound"
  cmp -s -i 44:0 -n "$signal_bytes" "$f" "$SIGNAL" || fail "$f does not begin with the signal"
  [ "$(tail -c +$((44 + signal_bytes + 1)) "$f" | tr -d '\0' | wc -c)" = 0 ] ||
    fail "$f holds more than the signal and silence"
}

# --- No microphone: it says so and ends with 1.
start_recorder 3
box=$(find_named "Record a book") || fail "no message without a microphone"
wait_for '[ "$(active_window)" = "$((box))" ]' 50 || fail "the message does not have the focus"
shot no_microphone
xdotool key Return
wait_exit "$REC_PID" 10 || fail "still running without a microphone"
[ "$EXIT_STATUS" = 1 ] || fail "ended with $EXIT_STATUS without a microphone"
grep -q "No microphone" "$OUT/book.log" || fail "nothing said about the microphone"

# --- Book 3: record, play, a silent take, pages, Esc.
cp "$SIGNAL" "$MIC"
start_recorder 3
win=$(find_window "Record a book: Our trip, page 1 of 3") || fail "no record window"
read -r wx wy ww wh < <(geometry "$win")
read -r ox0 oy0 ox1 oy1 < <(outer_rect "$win")
[ "$ox0" -ge 0 ] && [ "$oy0" -ge 0 ] && [ "$ox1" -lt "$SCREEN_W" ] && [ "$oy1" -lt "$SCREEN_H" ] ||
  fail "the window ($ox0,$oy0 to $ox1,$oy1) does not fit the screen"
[ $((wh * 10)) -ge $((SCREEN_H * 6)) ] && [ $((wh * 10)) -le $((SCREEN_H * 9)) ] ||
  fail "the window is $wh high on a screen $SCREEN_H high"
expect_picture 0.5 0.25 255,0,0 "the top of page 1"
expect_picture 0.5 0.75 0,0,255 "the foot of page 1"
shot page1

take 2
wait_for "[ -f '$TRIP/1 cat.wav' ]" 50 || fail "no recording beside the picture"
expect_signal_wave "$TRIP/1 cat.wav" 1
expect_band 214,240,214 "kept"
[ -z "$(ls -A "$TRIP" | grep '^\.')" ] || fail "a temporary file is left: $(ls -A "$TRIP")"
cp "$TRIP/1 cat.wav" "$WORK/first.wav"

# Enter plays the take.
xdotool key Return
wait_for "[ \$(stat -c %s '$SPEAKER' 2>/dev/null || echo 0) -ge $signal_bytes ]" 50 ||
  fail "nothing played"
cmp -s -n "$signal_bytes" "$SPEAKER" "$SIGNAL" || fail "what played is not the take"
sleep 2.5

# A silent microphone: the take is not kept, the window says to check it.
: >"$MIC"
take 1.5
expect_band 255,210,110 "not kept"
shot not_kept
cmp -s "$TRIP/1 cat.wav" "$WORK/first.wav" || fail "the silent take replaced the recording"

# Page 2, by a click on Next (130 by 56 units from (476, 666)): the take
# replaces the page's older recording in another format.
read -r nx ny < <(unit_point 541 694)
xdotool mousemove "$nx" "$ny" click 1
expect_title "Record a book: Our trip, page 2 of 3"
expect_picture 0.5 0.5 0,128,0 "page 2"
shot page2
cp "$SIGNAL" "$MIC"
take 2
wait_for "[ -f '$TRIP/2 dog.wav' ] && [ ! -e '$TRIP/2 dog.ogg' ]" 50 ||
  fail "the take did not replace 2 dog.ogg: $(ls "$TRIP")"
expect_signal_wave "$TRIP/2 dog.wav" 1

# Page 3, the last: Esc during a take throws it away and keeps the window.
xdotool key Right
expect_title "Record a book: Our trip, page 3 of 3"
expect_picture 0.5 0.1 255,0,0 "the top of page 3"
expect_picture 0.5 0.75 255,255,0 "the foot of page 3"
shot page3
xdotool key Right
sleep 0.5
titled "Record a book: Our trip, page 3 of 3" || fail "turned past the last page"
xdotool key space
sleep 1.5
xdotool key Escape
sleep 1
[ ! -e "$TRIP/3 sun.wav" ] || fail "a take thrown away was kept"
kill -0 "$REC_PID" || fail "Esc during a take closed the window"
# Turning the page ends a take as Stop does: it is kept.
xdotool key space
sleep 2
xdotool key Left
expect_title "Record a book: Our trip, page 2 of 3"
[ -f "$TRIP/3 sun.wav" ] || fail "a take ended by turning the page was not kept"
expect_signal_wave "$TRIP/3 sun.wav" 1
xdotool key Escape
wait_exit "$REC_PID" 10 || fail "Esc did not close the window"
[ "$EXIT_STATUS" = 0 ] || fail "ended with $EXIT_STATUS after Esc"

# --- No book named: the books to choose from; a book's number opens it.
start_recorder
win=$(find_window "Record a book") || fail "no book chooser"
shot chooser
xdotool key 7
expect_title "Record a book: Grandma, page 1 of 1"
xdotool key Escape
expect_title "Record a book"
xdotool key Escape
wait_exit "$REC_PID" 10 || fail "Esc did not close the chooser"
[ "$EXIT_STATUS" = 0 ] || fail "the chooser ended with $EXIT_STATUS"
echo "ok: recorded, played, refused a silent take, turned pages, chose a book (${ww}x${wh} window)"
