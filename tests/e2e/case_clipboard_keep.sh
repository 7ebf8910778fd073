#!/usr/bin/env bash
# A page copied before the book ends stays on the clipboard when the desktop
# runs a clipboard manager (here Xfce's settings daemon, a fresh one for each
# book): the book hands it over as it ends. With no manager the book ends at
# once, and with a manager that never answers it ends all the same.
source "$(dirname "$0")/lib.sh"
command -v xclip >/dev/null || fail "xclip is not installed"
command -v xfsettingsd >/dev/null || fail "xfsettingsd (xfce4-settings) is not installed"
command -v dbus-daemon >/dev/null || fail "dbus-daemon is not installed"
: "${SELECTION_OWNER:?the helper that tells whether a selection has an owner}"

selection_owned() { "$SELECTION_OWNER" "$1" >/dev/null; }

# Starts Xfce's clipboard manager with a session bus of its own; MANAGER_PID
# and BUS_PID are its processes.
start_manager() {
  local bus="$WORK/bus-$1"
  mkdir -p "$bus"
  dbus-daemon --session --address="unix:path=$bus/socket" --fork --print-pid=3 \
    3>"$bus/pid" >"$OUT/dbus-$1.log" 2>&1 || fail "no session bus"
  BUS_PID=$(cat "$bus/pid")
  PIDS+=("$BUS_PID")
  DBUS_SESSION_BUS_ADDRESS="unix:path=$bus/socket" NO_AT_BRIDGE=1 XDG_CACHE_HOME="$WORK/cache" \
    xfsettingsd >"$OUT/xfsettingsd-$1.log" 2>&1 &
  MANAGER_PID=$!
  PIDS+=("$MANAGER_PID")
  wait_for "selection_owned CLIPBOARD_MANAGER" 100 || fail "xfsettingsd took no CLIPBOARD_MANAGER"
}

stop_manager() {
  local p
  for p in "$MANAGER_PID" "$BUS_PID"; do
    kill "$p" 2>/dev/null || true
    wait_for "! kill -0 $p" 50 || fail "process $p did not end"
  done
  wait_for "! selection_owned CLIPBOARD_MANAGER" 50 || fail "the clipboard manager is still there"
}

# Starts the book, copies its page and leaves the page area of the screen in
# $OUT/$1_area.png.
start_and_copy() {
  start_book "$OUT/book-$1.log"
  go_on_to_frame
  sleep 2
  shot "$1"
  page_area "$1" "$OUT/$1_area.png"
  xdotool key ctrl+c
  wait_for "xclip -selection clipboard -t TARGETS -o | grep -q image/png" 50 ||
    fail "$1: nothing offers image/png after Ctrl+C"
}

# Esc, and Yes to the question.
quit_book() {
  xdotool key Escape
  wait_for '[ "$(active_window)" != "$frame" ] && [ -n "$(active_window)" ]' 50 ||
    fail "$1: Esc asked nothing"
  xdotool key Return
}

start_display
logical_layout
prepare_content

# With a manager: what the book copied is pasted after it ended.
start_manager kept
start_and_copy kept
quit_book kept
wait_exit "$BOOK_PID" 10 || fail "kept: the book did not end"
[ "$EXIT_STATUS" = 0 ] || fail "kept: the book ended with status $EXIT_STATUS"
xclip -o -selection clipboard -t image/png >"$OUT/kept.png" 2>/dev/null ||
  fail "kept: no PNG on the clipboard after the book ended"
expect_page "$OUT/kept.png" "$OUT/kept_area.png" "the PNG kept by the manager"
xclip -o -selection clipboard -t image/bmp >"$OUT/kept.bmp" 2>/dev/null ||
  fail "kept: no BMP on the clipboard after the book ended"
convert "$OUT/kept.bmp" "$WORK/kept_bmp.png" || fail "kept: the BMP kept cannot be read"
expect_page "$WORK/kept_bmp.png" "$OUT/kept_area.png" "the BMP kept by the manager"
stop_manager

# Without a manager the book does not wait, and its copy ends with it.
start_and_copy alone
quit_book alone
wait_exit "$BOOK_PID" 2 || fail "alone: the book did not end at once without a clipboard manager"
[ "$EXIT_STATUS" = 0 ] || fail "alone: the book ended with status $EXIT_STATUS"
selection_owned CLIPBOARD && fail "alone: something still holds the clipboard"

# A manager that never answers delays the end by a few seconds at most.
"$SELECTION_OWNER" hold CLIPBOARD_MANAGER &
PIDS+=($!)
wait_for "selection_owned CLIPBOARD_MANAGER" 50 || fail "silent: the silent manager did not start"
start_and_copy silent
quit_book silent
wait_exit "$BOOK_PID" 10 || fail "silent: the book waited on for a manager that never answers"
[ "$EXIT_STATUS" = 0 ] || fail "silent: the book ended with status $EXIT_STATUS"
echo "ok: the copied page outlived the book at factor $FACTOR"
