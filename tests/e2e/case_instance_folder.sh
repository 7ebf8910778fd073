#!/usr/bin/env bash
# A user with no runtime folder of their own, on a machine where another user
# made the book's usual folder in /tmp (/tmp/pippalee-<uid>) first: the book
# still starts, a second start finds it and brings it to the front instead of
# opening a second book, and nothing of the book's goes into that folder.
source "$(dirname "$0")/lib.sh"
[ "$(id -u)" -eq 0 ] || skip "needs root to act as two users"

# The book's user: an id nobody has, whose /tmp names are free.
uid=$((61000 + RANDOM % 3000))
while getent passwd "$uid" >/dev/null || getent group "$uid" >/dev/null ||
  compgen -G "/tmp/pippalee-$uid*" >/dev/null; do
  uid=$((uid + 1))
done
SHARED=/tmp/pippalee-$uid
trap 'rm -rf "$SHARED" "$SHARED".[0-9]*; cleanup' EXIT
# Made first by another user (root here), for themself.
mkdir -m 700 "$SHARED"

start_display
prepare_content
USER_HOME="$WORK/home"
mkdir -p "$USER_HOME"
chmod 711 "$WORK"
chown -R "$uid:$uid" "$USER_HOME" "$CONTENT"

# Starts the book as that user with no XDG_RUNTIME_DIR; BOOK_PID is it.
start_as_user() {
  (cd "$CONTENT" &&
    exec setpriv --reuid="$uid" --regid="$uid" --clear-groups env -i HOME="$USER_HOME" \
      DISPLAY="$DISPLAY" XDG_CONFIG_HOME="$USER_HOME/config" PATH=/usr/bin:/bin LANG=C.UTF-8 \
      "$PIPPALEE") >"$1" 2>&1 &
  BOOK_PID=$!
  PIDS+=("$BOOK_PID")
}

start_as_user "$OUT/book.log"
first=$BOOK_PID
dialog=$(find_window Pippalee) || fail "the book did not start"
[ "$(awk '/^Uid:/{print $2}' "/proc/$first/status")" = "$uid" ] || fail "the book does not run as $uid"
xdotool windowminimize "$dialog"
wait_gone "$dialog" || fail "the start dialog could not be minimised"

start_as_user "$OUT/second.log"
wait_exit "$BOOK_PID" 20 || fail "the second start did not end"
[ "$EXIT_STATUS" = 0 ] || fail "the second start ended with status $EXIT_STATUS"
kill -0 "$first" 2>/dev/null || fail "the first book ended"
wait_for '[ "$(map_state "$dialog")" = IsViewable ]' 50 || fail "the start dialog was not restored"
wait_for '[ "$(active_window)" = "$dialog" ]' 50 || fail "the start dialog did not get the focus"
[ "$(xdotool search --onlyvisible --name '^Pippalee$' | wc -l)" = 1 ] ||
  fail "the second start left a window"

# The book's socket is in the next folder, the user's own and private.
[ -z "$(ls -A "$SHARED")" ] || fail "the book put something into the other user's folder"
[ "$(stat -c '%u %a' "$SHARED.1")" = "$uid 700" ] || fail "$SHARED.1 is not the user's private folder"
[ -n "$(find "$SHARED.1" -type s)" ] || fail "no socket in $SHARED.1"
echo "ok"
