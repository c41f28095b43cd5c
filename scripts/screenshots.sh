#!/usr/bin/env bash
# Screenshots of the desktop as a user sees it, in a real X server (Xvfb)
# with a window manager, driven by the keyboard with xdotool: a live session
# with the charts, the link statistics window, a recording replayed
# mid-way with its drive whole on the charts, a range of it selected with
# its statistics, the event list, a second drive laid over the first, and
# the tuning views (cell table, scatter plot, histogram) over a warm drive
# of the simulator's dyno pass, then the tuning loop: the correction beside
# block learn, a tune table pasted and given back with it applied, and the
# difference from a drive after the change. Needs xvfb, openbox, xdotool,
# imagemagick and xclip; writes PNGs into
# the folder given (default build/screenshots). Not part of the tests: the
# window tests check the same things offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/screenshots}")
mkdir -p "$out"
for tool in Xvfb openbox xdotool import xclip; do
    command -v "$tool" >/dev/null || { echo "screenshots.sh: $tool is missing (apt-get install xvfb openbox xdotool imagemagick xclip)" >&2; exit 1; }
done
cmake --build build --target kestrane kestrane-log kestrane-sim >/dev/null

work=$(mktemp -d)
display=:$((90 + RANDOM % 100))
cleanup() {
    kill "${app:-}" "${wm:-}" "${xvfb:-}" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp &
xvfb=$!
export DISPLAY=$display
sleep 1
openbox &
wm=$!
sleep 1
# A fresh configuration, so that what is shown is what a new user sees.
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work
build/kestrane --simulate --record "$work/sessions.sqlite" &
app=$!

window() { xdotool search --sync --onlyvisible --name "$1" | head -1; }
keys() { xdotool key --delay 150 "$@"; sleep 0.7; }
shot() { import -window root "$out/$1.png"; echo "$out/$1.png"; }
# The window of this title at this size and place.
place() {
    local id
    id=$(window "$1")
    xdotool windowsize --sync "$id" "$2" "$3"
    xdotool windowmove --sync "$id" "$4" "$5"
}

main=$(window "Kestrane")
xdotool windowactivate --sync "$main"
xdotool windowsize --sync "$main" 1000 960
xdotool windowmove --sync "$main" 0 0
keys alt+c                      # Connect
keys alt+a c                    # Datalog > Charts: floats beside the panel
place "^Charts$" 590 960 1005 0
xdotool windowactivate --sync "$main"
sleep 40
keys ctrl+m                     # a marker, with a note
xdotool type --delay 60 "WOT pull"
keys Return
sleep 20
shot live-with-charts
keys alt+a s                    # Datalog > Link Statistics
sleep 2
shot link-statistics
keys Escape
xdotool windowactivate --sync "$main"
keys alt+d                      # Disconnect
sleep 1.5
keys alt+c                      # a second, shorter drive, to compare with
sleep 12
keys ctrl+m
xdotool type --delay 60 "WOT pull"
keys Return
sleep 16
keys alt+d
sleep 1.5
keys alt+a r                    # Datalog > Open Recording: the first session
keys Down
keys Return
keys Return
sleep 30
shot replay-mid-way
# A range of the drive selected (Shift+drag across the charts' middle third).
charts=$(window "^Charts$")
eval "$(xdotool getwindowgeometry --shell "$charts")"
xdotool mousemove --sync $((X + WIDTH / 3)) $((Y + HEIGHT / 2)) keydown shift mousedown 1 \
    mousemove --sync $((X + WIDTH * 2 / 3)) $((Y + HEIGHT / 2)) mouseup 1 keyup shift
sleep 1
shot drive-range-with-statistics
xdotool windowactivate --sync "$main"
keys alt+a v                    # Datalog > Event List
place "^Events$" 520 300 300 600
sleep 1.5
shot event-list
keys Escape
xdotool windowactivate --sync "$main"
keys alt+a w                    # Datalog > Compare With: the second session (the newest), lined up at the markers
keys Return
keys Down Tab Down Return
charts=$(window "^Charts$")
xdotool windowactivate --sync "$charts"
keys Home
shot drives-compared

kill "$app"
wait "$app" 2>/dev/null || true

# The tuning views: one warm pass of the simulator's drive, recorded, then opened.
build/kestrane-sim --full-speed --warm --no-dtcs --duration 70 > "$work/sim.out" &
sim=$!
sleep 1
build/kestrane-log --port "COM1=$(head -n 1 "$work/sim.out")" --duration 64 --record "$work/tuning.sqlite" > /dev/null
kill "$sim" 2>/dev/null || true
build/kestrane --open "$work/tuning.sqlite" &
app=$!
main=$(window "Kestrane")
xdotool windowactivate --sync "$main"
keys alt+a t                    # Datalog > Cell Table
place "^Cell Table$" 1180 600 0 0
sleep 2
shot cell-table
keys Escape
xdotool windowactivate --sync "$main"
keys alt+a p                    # Datalog > Scatter Plot
place "^Scatter Plot$" 700 560 0 0
sleep 2
shot scatter-plot
xdotool windowactivate --sync "$main"
keys alt+a h                    # Datalog > Histogram
place "^Histogram$" 640 460 720 0
sleep 2
shot histogram

kill "$app"
wait "$app" 2>/dev/null || true

# The tuning loop. A second drive "after the change": the simulator's fuel
# error taken away (every cell at 128), recorded into the same archive.
for row in $(seq 12); do printf '128 %.0s' $(seq 11); echo; done > "$work/neutral.txt"
build/kestrane-sim --full-speed --warm --no-dtcs --fuel-map "$work/neutral.txt" --duration 70 > "$work/sim.out" &
sim=$!
sleep 1
build/kestrane-log --port "COM1=$(head -n 1 "$work/sim.out")" --duration 64 --record "$work/tuning.sqlite" > /dev/null
kill "$sim" 2>/dev/null || true
build/kestrane --open "$work/tuning.sqlite" --session 1 &
app=$!
main=$(window "Kestrane")
xdotool windowactivate --sync "$main"
keys alt+a t                    # Datalog > Cell Table: block learn with the correction beside it
place "^Cell Table$" 1590 640 0 0
sleep 2
shot cell-correction
# A tune's table of 60s as a tune editor copies it, with its axes; Alt+P pastes it.
{
    printf 'g/s \\ rpm'; for column in $(seq 0 10); do printf '\t%d' $((400 + column * 400)); done; echo
    for row in $(seq 0 11); do printf '%d' $((row * 10)); printf '\t60%.0s' $(seq 11); echo; done
} | xclip -selection clipboard
xdotool windowactivate --sync "$(window "^Cell Table$")"
keys alt+p
sleep 1
shot cell-applied
keys alt+m                      # Compare With...: the newest session, the drive after the change
sleep 1
keys Return
sleep 2
shot cell-difference
