#!/bin/bash
# Launches the release app and, once its window is up, clicks the point OPEN_AT ("x y", window
# coordinates) — a sidebar row — so that ../shared/tools/idle-cost can measure a screen other
# than the dashboard:
#
#   OPEN_AT="70 386" ../shared/tools/idle-cost tools/open-section.sh --procs 1000
#
# Rows are 32 apart from "CPU" at y 168 in a window of the default size; the battery row is
# left out on machines without a battery. Needs xdotool (the idle-cost tool needs it too).
VELNOR=${VELNOR:-"$(dirname "$(readlink -f "$0")")/../build/release/src/velnor"}
(
    for _ in $(seq 1 40); do
        sleep 0.25
        [ -n "$(xdotool search --onlyvisible --pid $$ 2>/dev/null)" ] && break
    done
    sleep 2
    wid=$(xdotool search --onlyvisible --pid $$ 2>/dev/null | tail -1)
    # shellcheck disable=SC2086 # OPEN_AT is two words on purpose
    [ -n "$wid" ] && xdotool mousemove --window "$wid" $OPEN_AT click 1
) &
exec "$VELNOR" "$@"
