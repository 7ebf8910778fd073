#!/bin/sh
# Starts the book. The program, its content and the book maker are found from
# where this launcher is, so an installed tree works wherever it lies.
#
# The maker first makes the books of a parent's own folder (Pictures/Pippalee)
# and names the folder the book is to run in: the installed content composed
# with those books, or the installed content itself when there are none. What
# ever becomes of the maker, the book starts: with no folder named, in the
# installed content.
self=$(readlink -f -- "$0")
prefix=$(dirname -- "$(dirname -- "$self")")
content="$prefix/share/pippalee"

folder=$("$prefix/bin/pippalee-book" make --content "$content")
status=$?
# 0: all made; 1: some books could not be made (the maker has said which in
# its log). Anything else is the maker failing itself.
if [ "$status" -gt 1 ]; then
  state="${XDG_STATE_HOME:-$HOME/.local/state}"
  case "$state" in /*) ;; *) state="$HOME/.local/state" ;; esac
  message="$(date '+%Y-%m-%d %H:%M:%S') pippalee-book make failed (status $status)"
  echo "pippalee: $message" >&2
  if [ -d "$state/pippalee" ]; then echo "$message" >>"$state/pippalee/book.log"; fi
fi
if [ -z "$folder" ] || [ ! -d "$folder" ] || ! cd -- "$folder"; then
  cd -- "$content" || exit 1
fi
exec "$prefix/lib/pippalee/pippalee" "$@"
