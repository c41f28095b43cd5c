#!/usr/bin/env bash
# The cell table of a drive finds what the engine hides: kestrane-sim runs
# with a fuel error of its own in each cell, its block learn learns it, and
# kestrane-log's table of Left O2 BLM over the drive, kept to settled cycles,
# gives it back within 2 counts wherever a cell took 20 cycles or more.
set -u
source "$(dirname "$0")/common.sh"

# A map with steps between neighbours, so a cycle counted in the wrong cell shows.
for row in $(seq 0 11); do
    line=""
    for column in $(seq 0 10); do line+="$((118 + (row * 7 + column * 5) % 21)) "; done
    echo "$line"
done > "$work/map.txt"

# A map that is missing, a device or text of another shape: refused, status 2.
printf '1 2 3\n' > "$work/short.txt"
for bad in /nonexistent /dev/zero "$work/short.txt"; do
    "$sim_tool" --fuel-map "$bad" --duration 1 > /dev/null 2>&1
    status=$?
    [ $status -eq 2 ] || fail "the fuel map $bad ended kestrane-sim with $status"
done

"$sim_tool" --full-speed --warm --no-dtcs --fuel-map "$work/map.txt" --duration 80 > "$work/sim.out" &
sim=$!
device=$(device_of "$work/sim.out") || exit 1

# One pass of the drive: idle, the holds, the coast.
"$log_tool" --port "COM1=$device" --duration 64 --no-record --cells "Left O2 BLM" --cells-min 20 \
    --cells-filter "[Learn enabled] && [Left O2 Del] >= 125 && [Left O2 Del] <= 131" --cells-csv "$work/cells.csv" \
    > "$work/out.txt" 2> "$work/err.txt" || fail "the run failed: $(cat "$work/err.txt")"

# Each row: X from, X to, Y from, Y to, cycles, mean, min, max.
checked=$(tr -d '\r' < "$work/cells.csv" | tail -n +2 | awk -F, -v map="$work/map.txt" '
    BEGIN { row = 0; while ((getline line < map) > 0) { n = split(line, v, " "); for (c = 1; c <= n; ++c) hidden[row, c - 1] = v[c]; ++row } }
    $5 >= 20 {
        expected = hidden[$3 / 10, $1 / 400 - 1]
        if ($6 < expected - 2 || $6 > expected + 2) { print "cell " $1 "-" $2 " rpm, " $3 "-" $4 " g/s: mean " $6 ", hidden " expected > "/dev/stderr"; bad = 1 }
        ++checked
    }
    END { print checked; exit bad }') || fail "the table missed the hidden map"
[ "$checked" -ge 15 ] || fail "only $checked cells took 20 cycles: $(cat "$work/cells.csv")"
echo "$checked cells within 2 counts of the hidden map"
