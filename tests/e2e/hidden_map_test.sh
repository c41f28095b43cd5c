#!/usr/bin/env bash
# The cell table of a drive finds what the engine hides: kestrane-sim runs
# with a fuel error of its own in each cell, its block learn learns it, and
# kestrane-log's table of Left O2 BLM over the drive, with the documented
# defaults, gives it back within 2 counts wherever a cell took the 20
# cycles they trust, and the correction applied to a tune within 2 %.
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
# With the documented defaults: the careful tuner's filter, cells of 20 cycles or more.
"$log_tool" --port "COM1=$device" --duration 64 --record "$work/drive.sqlite" --cells "Left O2 BLM" \
    --cells-csv "$work/cells.csv" > "$work/out.txt" 2> "$work/err.txt" || fail "the run failed: $(cat "$work/err.txt")"
# What each gate of the filter left out, by name.
grep -qE '^kestrane-log: cells: [0-9]+ cycles counted, [0-9]+ left out by the filter \([0-9]+ by \[' "$work/err.txt" ||
    fail "no reasons for the cycles left out: $(grep cells: "$work/err.txt")"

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

# The loop closed: the same drive replayed from its recording, the
# correction applied to a tune table made for the test (known values, with
# its axes), must come back as the tune times the hidden map's correction
# (map / 128) within 2 % where a cell took 20 cycles, and as it was elsewhere.
for row in $(seq 0 11); do
    line="$((row * 10)) to $((row * 10 + 10))"
    for column in $(seq 0 10); do line+=$'\t'"$((50 + row * 3 + column * 2))"; done
    echo "$line"
done > "$work/tune-body.txt"
{ printf 'g/s \\ rpm'; for column in $(seq 0 10); do printf '\t%d to %d' $((400 + column * 400)) $((800 + column * 400)); done; echo; cat "$work/tune-body.txt"; } > "$work/tune.txt"
"$log_tool" --replay "$work/drive.sqlite" --fast --cells "left o2 blm" --cells-apply "$work/tune.txt" \
    --cells-grid-csv "$work/applied.csv" --cells-compare "$work/drive.sqlite" > "$work/applied.txt" 2> "$work/applied-err.txt" ||
    fail "the applied table: $(cat "$work/applied-err.txt")"
grep -q '^The tune table with the correction applied, \* unchanged (fewer than 20 cycles)$' "$work/applied.txt" ||
    fail "no applied table printed: $(cat "$work/applied.txt")"
# Compared with itself, a session differs by nothing.
awk '/\(difference\)/ { on = 1; next } on == 1 { on = 2; next } on && /^[A-Z]/ { on = 0 } on == 2 { for (i = 2; i <= NF; ++i) if ($i + 0 != 0) bad = 1 } END { exit bad }' \
    "$work/applied.txt" || fail "a session compared with itself differs: $(cat "$work/applied.txt")"
applied=$(tr -d '\r' < "$work/applied.csv" | awk -F, -v map="$work/map.txt" -v cells="$work/cells.csv" '
    BEGIN {
        row = 0; while ((getline line < map) > 0) { n = split(line, v, " "); for (c = 1; c <= n; ++c) hidden[row, c - 1] = v[c]; ++row }
        while ((getline line < cells) > 0) { gsub("\r", "", line); split(line, f, ","); if (f[5] >= 20) counted[f[3] / 10, f[1] / 400 - 1] = 1 }
    }
    # The values, then the last column naming the cells left unchanged.
    NR == 1 { if ($NF != "Unchanged (fewer cycles)") { print "no column of unchanged cells" > "/dev/stderr"; bad = 1 } }
    NR > 1 {
        row = NR - 2; columns = NF - 2
        for (column = 0; column < columns; ++column) {
            tune = 50 + row * 3 + column * 2; got = $(column + 2)
            if ((row, column) in counted) {
                truth = tune * hidden[row, column] / 128
                if (got < truth * 0.98 || got > truth * 1.02) { print "cell " row "," column ": " got ", the truth " truth > "/dev/stderr"; bad = 1 }
                ++changed
            } else if (got != tune) { print "cell " row "," column " changed to " got " on too few cycles" > "/dev/stderr"; bad = 1 }
            else if (index($NF, (400 + column * 400) " to " (800 + column * 400)) == 0) { print "cell " row "," column " unchanged, not named so" > "/dev/stderr"; bad = 1 }
        }
    }
    END { print changed; exit bad }') || fail "the applied table is off the hidden map"
[ "$applied" -ge 15 ] || fail "only $applied cells were applied: $(cat "$work/applied.csv")"
echo "$applied cells of the applied tune table within 2 % of the hidden map's truth, the rest unchanged"

# A tune table that is a device, or missing, or a /proc file that says it is
# empty and goes on for megabytes, is refused at once.
bad_tunes=(/dev/zero "$work/no-such-tune.txt")
[ -r /proc/kallsyms ] && bad_tunes+=(/proc/kallsyms)
for bad in "${bad_tunes[@]}"; do
    "$log_tool" --replay "$work/drive.sqlite" --fast --cells "Left O2 BLM" --cells-apply "$bad" > /dev/null 2> "$work/bad-tune.txt"
    [ $? -eq 2 ] && grep -q "^kestrane-log: --cells-apply: " "$work/bad-tune.txt" || fail "the tune table $bad: $(cat "$work/bad-tune.txt")"
done

# A formula's fault is one line, with its place.
"$log_tool" --replay "$work/drive.sqlite" --fast --cells "Left O2 BLM" --cells-correction "[Left O2 BLM] -" \
    > /dev/null 2> "$work/bad-correction.txt"
[ $? -eq 2 ] && [ "$(wc -l < "$work/bad-correction.txt")" -eq 1 ] &&
    grep -q '^kestrane-log: --cells-correction Correction: at 16: ' "$work/bad-correction.txt" ||
    fail "a bad correction: $(head -3 "$work/bad-correction.txt")"
