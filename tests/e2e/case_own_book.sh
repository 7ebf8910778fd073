#!/usr/bin/env bash
# A parent's own book, through the real launcher: a folder "3 Our trip" with
# three pictures in the books folder, the book started as from the menu, book
# 3 clicked. Its first page shows the outline made from the parent's first
# picture, and a rub shows that picture's colours. With the folder removed,
# the next start shows the original book 3 again.
#
# LAUNCHER names the launcher of a build laid out as an installation; with
# PIPPALEE_DEB instead, the Debian package is extracted into a read-only
# folder and its launcher runs as a user other than root, and nothing may be
# written into the installed tree. The pages are compared pixel for pixel, so
# the screen is to enlarge the stage by a whole factor.
if [ -n "${PIPPALEE_DEB:-}" ]; then
  # shellcheck disable=SC2034
  PIPPALEE=$PIPPALEE_DEB
else
  : "${LAUNCHER:?the launcher of the built book}"
  # shellcheck disable=SC2034
  PIPPALEE=$LAUNCHER
fi
source "$(dirname "$0")/lib.sh"

USER_HOME="$WORK/home"
chmod 711 "$WORK"
mkdir -p "$USER_HOME/elsewhere" "$USER_HOME/run"
chmod 700 "$USER_HOME/run"
if [ -n "${PIPPALEE_DEB:-}" ]; then
  [ -f "$PIPPALEE_DEB" ] || fail "no package $PIPPALEE_DEB"
  TREE="$WORK/tree"
  dpkg-deb -x "$PIPPALEE_DEB" "$TREE"
  chmod -R a-w "$TREE"
  trap 'chmod -R u+w "$TREE" 2>/dev/null || true; cleanup' EXIT
  launcher="$TREE/usr/bin/pippalee"
  installed="$TREE/usr/share/pippalee"
else
  [ -x "$LAUNCHER" ] || skip "no launcher at $LAUNCHER"
  launcher="$LAUNCHER"
  installed=$(readlink -f "$(dirname "$LAUNCHER")/../share/pippalee")
fi
[ -f "$installed/books/PL03_01b.png" ] || skip "no generated content"
snapshot() { [ -z "${TREE:-}" ] || find "$TREE" -printf '%M %s %T@ %p\n' | sort; }
snapshot >"$OUT/tree-before.txt"

# The parent's pictures: flat colours the default book 3 does not have.
trip="$USER_HOME/Pictures/Pippalee/3 Our trip"
mkdir -p "$trip"
convert -size 800x600 xc:'rgb(230,0,180)' -fill 'rgb(0,200,0)' -draw 'rectangle 400,0 799,599' \
  -fill black -draw 'rectangle 396,0 403,599' "$trip/1.png"
convert -size 640x480 xc:'rgb(250,220,0)' -fill 'rgb(0,80,220)' -draw 'circle 320,240 320,100' \
  "$trip/2.jpg"
convert -size 300x300 xc:'rgb(240,120,0)' "$trip/10.bmp"
# The parent's files as they are; a folder's time changes with the removal below.
pictures() { find "$USER_HOME/Pictures" \( -type d -printf '%M %p\n' \) -o -printf '%M %s %T@ %p\n' | sort; }
pictures_before=$(pictures)

if [ "$(id -u)" -eq 0 ] && [ -n "${PIPPALEE_DEB:-}" ]; then
  uid=$((61000 + RANDOM % 3000))
  while getent passwd "$uid" >/dev/null || getent group "$uid" >/dev/null; do uid=$((uid + 1)); done
  chown -R "$uid:$uid" "$USER_HOME"
  as_user=(setpriv --reuid="$uid" --regid="$uid" --clear-groups)
else
  uid=$(id -u)
  as_user=()
fi

start_display
logical_layout

# Starts the launcher as the user, from another folder, with the little a
# desktop session gives it.
start_launcher() {
  (cd "$USER_HOME/elsewhere" &&
    exec "${as_user[@]}" env -i HOME="$USER_HOME" DISPLAY="$DISPLAY" \
      XDG_RUNTIME_DIR="$USER_HOME/run" PATH=/usr/bin:/bin LANG=C.UTF-8 "$launcher") \
    >"$OUT/book.log" 2>&1 &
  BOOK_PID=$!
  PIDS+=("$BOOK_PID")
}

px=$((OFFSET_X + $(screen_floor $((STAGE_X + 50)))))
py=$((OFFSET_Y + $(screen_floor $((STAGE_Y + 40)))))
shown_page() {
  import -window root "$WORK/now.png"
  convert "$WORK/now.png" -crop "$(screen_floor 590)x$(screen_floor 440)+$px+$py" \
    +repage -sample 590x440 "$WORK/shown.png"
}
differs_from() { compare -metric AE "$WORK/shown.png" "$1" null: 2>&1 || true; }

# Clicks book 3 until page $1 shows (the book lets clicks go while its title
# animates); fails when another page shows.
open_book3() {
  local page=$1 cover="$installed/books/PL00_01b.png" try
  for try in 1 2 3; do
    read -r bx by < <(to_screen $((STAGE_X + 25)) $((STAGE_Y + 164)))
    xdotool mousemove "$bx" "$by" click 1
    for _ in $(seq 20); do
      sleep 0.5
      shown_page
      [ "$(differs_from "$page")" = 0 ] && return 0
    done
    [ "$(differs_from "$cover")" = 0 ] || break
  done
  cp "$WORK/now.png" "$OUT/$2.png"
  fail "$2: book 3's first page is not shown ($(differs_from "$page") pixels differ)"
}

end_book() {
  xdotool key Escape
  wait_for '[ "$(active_window)" != "$frame" ] && [ -n "$(active_window)" ]' 50 || fail "Esc asked nothing"
  xdotool key Return
  wait_exit "$BOOK_PID" 10 || fail "Yes did not end the book"
  [ "$EXIT_STATUS" = 0 ] || fail "the book ended with status $EXIT_STATUS"
}

# The colour on the screen at stage point ($1, $2), and whether it is within
# 60 (summed over red, green, blue) of "r,g,b" $3.
near() {
  local shown
  read -r sx sy < <(to_screen $((STAGE_X + $1)) $((STAGE_Y + $2)))
  shown=$(pixel rubbed "$sx" "$sy")
  awk -v a="$shown" -v b="$3" 'BEGIN{split(a,x,","); split(b,y,",");
    d=0; for(i=1;i<=3;i++){e=x[i]-y[i]; d+=e<0?-e:e}; exit !(d<60)}' ||
    fail "at ($1, $2) the rub shows $shown, not $3 ($4)"
}

# The colour of the picture file $1 at (x, y) as "r,g,b".
file_pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

composed="$USER_HOME/.cache/pippalee/content"
start_launcher
go_on_to_frame
[ "$(awk '/^Uid:/{print $2}' "/proc/$BOOK_PID/status")" = "$uid" ] || fail "the book does not run as $uid"
made_outline="$composed/books/PL03_01b.png"
[ -f "$made_outline" ] || fail "the composed content has no book 3"
case "$(readlink -f "$made_outline")" in
  "$USER_HOME"/.cache/pippalee/books/03.*/PL03_01b.png) ;;
  *) fail "book 3's first page is not the made one: $(readlink -f "$made_outline")" ;;
esac
[ "$(compare -metric AE "$made_outline" "$installed/books/PL03_01b.png" null: 2>&1 || true)" != 0 ] ||
  fail "the made outline is the installed one"
[ -f "$composed/books/PL03_03c.png" ] && [ ! -e "$composed/books/PL03_04b.png" ] ||
  fail "book 3 does not have the three pages of its three pictures"
open_book3 "$made_outline" made
echo "book 3 shows the parent's outline"

# A rub along the middle of the page, across the line between the halves.
read -r sx sy < <(to_screen $((STAGE_X + 150)) $((STAGE_Y + 260)))
xdotool mousemove "$sx" "$sy" mousedown 1
for x in $(seq 160 10 550); do
  read -r mx my < <(to_screen "$x" $((STAGE_Y + 260)))
  xdotool mousemove "$mx" "$my"
  sleep 0.02
done
xdotool mouseup 1
shot rubbed
colour="$composed/books/PL03_01c.png"
# Stage (x, 260) is the page's (x - 50, 220).
near 200 260 "$(file_pixel "$colour" 150 220)" "the made colour page"
near 200 260 230,0,180 "the parent's magenta"
near 500 260 "$(file_pixel "$colour" 450 220)" "the made colour page"
near 500 260 0,200,0 "the parent's green"
echo "a rub shows the parent's colours"
end_book

[ "$(pictures)" = "$pictures_before" ] || fail "the parent's pictures were changed"

# The folder removed, the next start brings the original book 3 back.
rm -rf "$trip"
pictures_before=$(grep -v '3 Our trip' <<<"$pictures_before")
start_launcher
go_on_to_frame
[ "$(readlink -f "$composed/books/PL03_01b.png")" = "$(readlink -f "$installed/books/PL03_01b.png")" ] ||
  fail "the composed content still has the made book 3"
[ -z "$(ls "$USER_HOME/.cache/pippalee/books" 2>/dev/null)" ] || fail "the made book 3 was left in the cache"
open_book3 "$installed/books/PL03_01b.png" original
echo "the original book 3 is back"
end_book

[ "$(pictures)" = "$pictures_before" ] ||
  fail "the parent's pictures were changed"
snapshot >"$OUT/tree-after.txt"
diff -u "$OUT/tree-before.txt" "$OUT/tree-after.txt" >&2 || fail "the book wrote into its installation"
echo "ok: run as uid $uid"
