#!/usr/bin/env bash
# Starts Tavlen under a virtual X display (1920x1080), waits for its main window, saves a PNG of
# the screen and prints the window's geometry (X=, Y=, WIDTH=, HEIGHT= lines), then ends the program.
# Usage: scripts/screenshot.sh OUTPUT.png [PROJECT.kelv]
# The program is build/app/Tavlen unless TAVLEN names another; its settings go to a fresh
# profile folder unless KELV_PROFILE_DIR is set. SHOT_ACTIONS may hold xdotool commands, one a
# line, run before the picture is taken; "{window}" in them stands for the main window's id.
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 OUTPUT.png [PROJECT]" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
output=$(realpath -m -- "$1")
project=${2:-}
[ -n "$project" ] && project=$(realpath -- "$project")
program=$(realpath -- "${TAVLEN:-build/app/Tavlen}")
for tool in xvfb-run xwd xdotool convert; do
  command -v "$tool" > /dev/null || { echo "$0: $tool is missing (scripts/setup.sh installs it)" >&2; exit 3; }
done

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
export KELV_PROFILE_DIR=${KELV_PROFILE_DIR:-$work/profile}
export SHOT_PROGRAM=$program SHOT_PROJECT=$project SHOT_OUTPUT=$output SHOT_LOG=$work/tavlen.log
export SHOT_ACTIONS=${SHOT_ACTIONS:-}

# shellcheck disable=SC2016 # expanded by the inner shell
xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
  set -u
  if [ -n "$SHOT_PROJECT" ]; then "$SHOT_PROGRAM" "$SHOT_PROJECT" > "$SHOT_LOG" 2>&1 & else "$SHOT_PROGRAM" > "$SHOT_LOG" 2>&1 & fi
  pid=$!
  # The main window: the first visible window of that name at least 600 by 400 pixels.
  geometry=""
  for _ in $(seq 1 160); do
    for window in $(xdotool search --onlyvisible --name "^(\* )?Tavlen" 2>/dev/null || true); do
      candidate=$(xdotool getwindowgeometry --shell "$window" 2>/dev/null | grep -E "^(X|Y|WIDTH|HEIGHT)=" || true)
      width=$(printf "%s\n" "$candidate" | sed -n "s/^WIDTH=//p")
      height=$(printf "%s\n" "$candidate" | sed -n "s/^HEIGHT=//p")
      if [ -n "$width" ] && [ "$width" -ge 600 ] && [ "${height:-0}" -ge 400 ]; then
        geometry=$candidate
        main_window=$window
        break
      fi
    done
    [ -n "$geometry" ] && break
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.25
  done
  if [ -z "$geometry" ]; then
    echo "no Tavlen window appeared" >&2
    cat "$SHOT_LOG" >&2
    kill "$pid" 2> /dev/null
    exit 4
  fi
  # Waits until the screen has stopped changing while the main thread of the program sleeps (three
  # equal pictures in a row, each taken while it waits for events; at most about 15 s), so that a
  # program slowed by a busy machine has handled the last event and painted.
  settle() {
    local previous="" same=0 current state
    sleep 0.3
    for _ in $(seq 1 50); do
      current=$(xwd -root -silent | md5sum)
      state=""
      read -r _ _ state _ < "/proc/$pid/task/$pid/stat" 2> /dev/null || true
      if [ "$current" = "$previous" ] && [ "$state" = "S" ]; then
        same=$((same + 1))
        [ "$same" -ge 2 ] && return 0
      else
        same=0
      fi
      previous=$current
      sleep 0.3
    done
  }
  sleep 1 # the first paints and timer ticks
  settle
  while IFS= read -r action; do
    [ -z "$action" ] && continue
    # word splitting of the action line is wanted: it is a list of xdotool arguments
    # shellcheck disable=SC2086
    xdotool ${action//\{window\}/$main_window}
    settle
  done <<< "$SHOT_ACTIONS"
  printf "%s\n" "$geometry"
  xwd -root -silent | convert xwd:- "$SHOT_OUTPUT"
  status=$?
  kill "$pid" 2> /dev/null
  wait "$pid" 2> /dev/null
  exit $status
'
