#!/usr/bin/env bash
# kestrane-log against kestrane-sim on a pseudo-terminal, as a user runs it:
# the logs on disk, the panel and pane lines on standard output, and the
# exit codes of bad options and a failed connect.
set -u
source "$(dirname "$0")/common.sh"
fast=""
trap 'kill $sim $fast 2>/dev/null; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
# Sessions are recorded by default: into the test's own folder.
export XDG_DATA_HOME="$work/data"

"$sim_tool" --duration 300 > "$work/sim.out" &
sim=$!
device=$(device_of "$work/sim.out") || exit 1

"$log_tool" --port "COM2=$device" --com 2 --duration 14 --run-log "$work/r.txt" --comm-log "$work/c.txt" --panel \
    > "$work/out.txt" 2> "$work/err.txt"
[ $? -eq 0 ] || fail "session exit code $? ($(cat "$work/err.txt"))"
head -n 2 "$work/r.txt" | grep -q '^Run beginning on ../../.. at ..:..:..'$'\r''$' || fail "run log header"
[ "$(grep -c '  0 ' "$work/r.txt")" -ge 5 ] || fail "run log data lines"
grep -q '^XMIT: ..:..:..: F4,57,1,0,B4,'$'\r''$' "$work/c.txt" || fail "comm log sent frames"
grep -q '^RCV: ..:..:..: F4,92, 1,' "$work/c.txt" || fail "comm log received frames"
grep -q '^VIN: 1G1KS2E56RK100042 KESTRANE SIM 1.0;$' "$work/out.txt" || fail "panel on standard output"
grep -q '^DTC Code: ..:..:.. Logged DTC 86 LOW RATIO$' "$work/out.txt" || fail "DTC line on standard output"
grep -qE '^kestrane-log: link: cycles per second [12]\.[0-9]{2}, [0-9]+ % of the 2\.30 the line allows$' "$work/err.txt" ||
    fail "no link summary at the end: $(cat "$work/err.txt")"
"$log_tool" --sessions > "$work/sessions.txt" || fail "--sessions failed"
grep -q '^    1  ....-..-..T..:..:..\....Z   0:00:1[34]  .* VIN: 1G1KS2E56RK100042 KESTRANE SIM 1.0;$' "$work/sessions.txt" ||
    fail "the session was not recorded by default: $(cat "$work/sessions.txt")"

# A recording replayed gives the live run's frames, requests, readings and
# DTC reports, line for line, at the live run's times, and its exports byte
# for byte. The replay sends the one request the live run was cut off before,
# whose write the closing port may have refused. At full speed, for the dump
# to end and cycles to follow.
"$sim_tool" --full-speed --drops 0.002 --garbage-every 4 --seed 7 --duration 50 > "$work/faulty.out" &
faulty=$!
faulty_device=$(device_of "$work/faulty.out") || exit 1
# With a marker put in it (SIGUSR1) halfway.
"$log_tool" --port "COM1=$faulty_device" --duration 30 --record "$work/replayed.sqlite" \
    --comm-log "$work/live-c.txt" --run-log "$work/live-r.txt" --display-comm --clear-dtcs --dump-memory \
    --custom f4,0,1,2 --csv "$work/live.csv" --msl "$work/live.msl" > "$work/live-out.txt" 2>&1 &
live=$!
sleep 15
kill -USR1 $live
wait $live || fail "the live run to replay"
kill $faulty
"$log_tool" --replay "$work/replayed.sqlite" --fast --comm-log "$work/replay-c.txt" --run-log "$work/replay-r.txt" \
    --display-comm --csv "$work/replay.csv" --msl "$work/replay.msl" > "$work/replay-out.txt" 2>&1 ||
    fail "the replay ended with $?"
for export in csv msl; do
    cmp "$work/live.$export" "$work/replay.$export" || fail "the replayed $export differs"
done
# A replay says how far it has gone once a second where a person watches (a
# terminal), and nothing of it into a file.
! grep -q '^kestrane-log: replayed ' "$work/replay-out.txt" || fail "progress lines went into a file"
timeout 5 script -qec "$log_tool --replay $work/replayed.sqlite --csv /dev/null" /dev/null \
    > "$work/progress.txt" 2>&1
grep -qE '^kestrane-log: replayed 0:00:0[0-9] of 0:00:[0-9]{2} \([0-9]+ %\)' "$work/progress.txt" ||
    fail "no progress on a terminal: $(grep -v RCVD "$work/progress.txt" | head -3)"
# A range of the session, from its third row's time to its sixth's: those
# three rows alone, as the whole export has them.
from=$(sed -n 4p "$work/replay.csv" | cut -d, -f1)
to=$(sed -n 7p "$work/replay.csv" | cut -d, -f1)
"$log_tool" --replay "$work/replayed.sqlite" --fast --csv "$work/range.csv" --from "$from" --to "$to" > /dev/null 2>&1 ||
    fail "the export of a range"
diff <(sed -n 1p "$work/replay.csv"; sed -n 4,6p "$work/replay.csv") "$work/range.csv" > /dev/null ||
    fail "the range $from s to $to s: $(cat "$work/range.csv")"
# A derived reading exported: a column of its own after the last, named as given, a rate over [Time].
"$log_tool" --replay "$work/replayed.sqlite" --fast --csv "$work/derived.csv" \
    --derive "RPM a second=([Engine speed] - [Engine speed@-1]) / ([Time] - [Time@-1])" > /dev/null 2>&1 ||
    fail "the derived export failed"
head -n 1 "$work/derived.csv" | grep -q ',Marker,RPM a second'$'\r''$' || fail "the derived column: $(head -n 1 "$work/derived.csv")"
[ "$(tr -d '\r' < "$work/derived.csv" | awk -F, 'NR > 2 && $NF != "" { n++ } END { print n + 0 }')" -ge 1 ] ||
    fail "no derived value: $(head -n 3 "$work/derived.csv")"
"$log_tool" --replay "$work/replayed.sqlite" --fast --derive "Bad=[Nope]" > /dev/null 2> "$work/bad-derive.txt"
[ $? -eq 2 ] && grep -q '^kestrane-log: --derive goes with --cells, --csv or --msl' "$work/bad-derive.txt" ||
    fail "a lone --derive: $(head -2 "$work/bad-derive.txt")"

# A cell table of the replayed drive: its grid on standard output, its cells long in a CSV, a derived axis.
"$log_tool" --replay "$work/replayed.sqlite" --fast --cells "Left O2 BLM" --cells-min 1 \
    --derive "Airflow per rev=[Airflow] / [Engine speed] * 60" --cells-y "Airflow per rev:0:2:0.25" \
    --cells-filter "[Engine speed] > 0" --cells-csv "$work/cells.csv" > "$work/cells.txt" 2> "$work/cells-err.txt" ||
    fail "the cell table: $(cat "$work/cells-err.txt")"
grep -q '^Left O2 BLM by Engine speed (rpm) (across) and Airflow per rev (down), cells of at least 1 cycles$' \
    "$work/cells.txt" || fail "the cell grid: $(cat "$work/cells.txt")"
head -n 1 "$work/cells.csv" | grep -q '^Engine speed (rpm) from,Engine speed (rpm) to,Airflow per rev from,Airflow per rev to,Cycles,Left O2 BLM mean,Left O2 BLM min,Left O2 BLM max'$'\r''$' ||
    fail "the cells CSV header: $(head -n 1 "$work/cells.csv")"
[ "$(awk -F, 'NR > 1 { n += $5 } END { print n }' "$work/cells.csv")" -ge 1 ] || fail "no cycle in the cells CSV"
"$log_tool" --replay "$work/replayed.sqlite" --fast --cells "Left O2 BLM" --cells-filter "[Closed loop] &&" \
    > /dev/null 2> "$work/bad-filter.txt" && fail "a bad filter was taken"
grep -q '^kestrane-log: --cells-filter at 17: ' "$work/bad-filter.txt" || fail "the bad filter: $(head -2 "$work/bad-filter.txt")"
# A table too big for memory, and a count below zero, are refused as options.
"$log_tool" --replay "$work/replayed.sqlite" --fast --cells "Left O2 BLM" --cells-x "Engine speed:0:10000:1" \
    --cells-y "Airflow:0:10000:1" > /dev/null 2> "$work/huge.txt"
[ $? -eq 2 ] && grep -q 'a table of at most 10000 cells' "$work/huge.txt" || fail "a huge table: $(head -2 "$work/huge.txt")"
"$log_tool" --replay "$work/replayed.sqlite" --fast --cells "Left O2 BLM" --cells-min -1 > /dev/null 2>&1
[ $? -eq 2 ] || fail "--cells-min -1 was taken"
# In metric, the temperatures come in C and the speeds in km/h, headers and rows alike.
"$log_tool" --replay "$work/replayed.sqlite" --fast --units metric --csv "$work/metric.csv" > /dev/null 2>&1 ||
    fail "the metric export"
head -n 1 "$work/metric.csv" | grep -q ',Road speed (km/h),.*,Coolant temperature (C),' ||
    fail "the metric CSV header: $(head -n 1 "$work/metric.csv")"
"$log_tool" --replay "$work/replayed.sqlite" --fast --units imperial --csv /dev/null > /dev/null 2>&1 &&
    fail "--units imperial was taken"
# A long drive exports whole, with every row: a replay waits for its writer
# instead of dropping. The recording's chunks repeated make 140,000 cycles
# (fewer under the sanitizers, which give KESTRANE_LONG_DRIVE_CYCLES).
long_cycles=${KESTRANE_LONG_DRIVE_CYCLES:-140000}
cp "$work/replayed.sqlite" "$work/long.sqlite"
recorded=$(sqlite3 "$work/long.sqlite" 'select count(*) from cycles')
copies=$(( long_cycles / recorded + 1 ))
sqlite3 "$work/long.sqlite" "
    WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < $copies),
         span(us, seqs) AS (SELECT max(end_us) + 1, max(seq) + 1 FROM chunks)
    INSERT INTO chunks SELECT session_id, seq + n * seqs, t_us + n * us, end_us + n * us, direction, bytes
        FROM chunks, k, span;
    UPDATE sessions SET length_us = length_us + $copies * (SELECT max(end_us) FROM chunks) / ($copies + 1);" ||
    fail "the long drive could not be made"
"$log_tool" --replay "$work/long.sqlite" --fast --csv "$work/long.csv" > /dev/null 2> "$work/long-err.txt" ||
    fail "the long drive's export ended with $?: $(grep -v 'link:' "$work/long-err.txt" | head -3)"
[ "$(wc -l < "$work/long.csv")" -gt "$long_cycles" ] || fail "the long drive's CSV has $(wc -l < "$work/long.csv") lines"
! grep -q 'export error' "$work/long-err.txt" || fail "the long drive's export: $(grep 'export error' "$work/long-err.txt")"
head -n 1 "$work/live.csv" | grep -q '^Time (s),Clock,Time counter (s),Engine speed (rpm),.*,Trouble codes,Failed frames,Marker'$'\r''$' ||
    fail "the CSV header: $(head -n 1 "$work/live.csv")"
[ "$(wc -l < "$work/live.csv")" -ge 5 ] || fail "the CSV has $(wc -l < "$work/live.csv") lines"
grep -qE '^[0-9]+\.[0-9]{3},20[0-9]{2}-[01][0-9]-[0-3][0-9]T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3},.*,(86|[0-9 ]+ 86)( [0-9 ]+)?,[0-9]+,[^,]*'$'\r''$' \
    "$work/live.csv" || fail "no CSV row with code 86 set: $(sed -n 5p "$work/live.csv")"
awk -F, 'NR > 1 { failed += $(NF - 1) } END { exit failed == 0 }' "$work/live.csv" || fail "no failed frames in the CSV"
[ "$(grep -c ',SIGUSR1'$'\r''$' "$work/live.csv")" -eq 1 ] || fail "the marker is not on one row of the CSV"
sed -n 4p "$work/live.msl" | grep -q '^s'$'\t''s'$'\t''rpm'$'\t' || fail "the MSL units row"
[ "$(grep -c '^MARK 001 - SIGUSR1'$'\r''$' "$work/live.msl")" -eq 1 ] || fail "the marker is not a MARK line of the MSL"
# One version everywhere: each program's --version, the MSL's title, the archive's sessions.
version=$("$log_tool" --version | sed -n 's/^kestrane-log \([0-9][0-9.]*\)$/\1/p')
[ -n "$version" ] || fail "kestrane-log --version: $("$log_tool" --version 2>&1)"
[ "$("$sim_tool" --version)" = "kestrane-sim $version" ] || fail "kestrane-sim --version: $("$sim_tool" --version 2>&1)"
head -n 1 "$work/live.msl" | grep -q "^\"Kestrane $version: " || fail "the MSL's title: $(head -n 1 "$work/live.msl")"
[ "$(sqlite3 "$XDG_DATA_HOME/kestrane/sessions.sqlite" 'SELECT DISTINCT program_version FROM sessions')" = "$version" ] ||
    fail "the archive's program version is not $version"
grep -q 'rvcd mode2 data' "$work/live-c.txt" || fail "no dump in the run to replay"
grep -q 'bad cksum\|receive timeout' "$work/live-c.txt" || fail "no fault in the run to replay"
# Times of day are compared apart: a line's may fall a second later in either.
without_times() { sed -E 's/[0-9]{2}:[0-9]{2}:[0-9]{2}/T/g' "$1"; }
# The first time of day of each line, in seconds.
seconds() { grep -oE '^[^0-9]*[0-9]{2}:[0-9]{2}:[0-9]{2}' "$1" |
    sed -E 's/.*([0-9]{2}):([0-9]{2}):([0-9]{2})$/\1 \2 \3/' | awk '{ print $1 * 3600 + $2 * 60 + $3 }'; }
# The DTC monitor's lines come from the window thread, the others from the
# receive thread: each stream keeps its order, the two interleave as the
# threads ran. The replay may go on further than the live run; the receive
# thread's last five lines live are left out, as the closing port cut the
# last exchange short there.
# The link's figures at the end are each run's own.
stream() {
    if [ "$2" = dtc ]; then grep ' DTC ' "$1"; else grep -v ' DTC \|^kestrane-log: link: ' "$1" | head -n -5; fi
}
for log in c r out; do
    for part in dtc other; do
        stream "$work/live-$log.txt" $part > "$work/live-$log.$part"
        stream "$work/replay-$log.txt" $part | head -n "$(wc -l < "$work/live-$log.$part")" > "$work/replay-$log.$part"
        cmp -s <(without_times "$work/live-$log.$part") <(without_times "$work/replay-$log.$part") ||
            fail "the replayed $log differs: $(diff <(without_times "$work/live-$log.$part") \
                <(without_times "$work/replay-$log.$part") | head -5)"
        paste <(seconds "$work/live-$log.$part") <(seconds "$work/replay-$log.$part") |
            awk '{ d = $1 - $2; if (d < -1 || d > 1) bad = 1 } END { exit bad }' ||
            fail "the replayed $log has times more than a second from the live ones"
    done
done

# The live run's classic comm log replays too: the interpreter sees the same
# frames and requests and makes the same lines and readings of them; its
# times are whole seconds, so they are left out.
"$log_tool" --replay "$work/live-c.txt" --fast --comm-log "$work/from-log-c.txt" --csv "$work/from-log.csv" \
    > /dev/null 2>&1 || fail "the comm log replay ended with $?"
interp_lines() { grep 'Interp: at' "$1" | cut -c10-; }
cmp -s <(interp_lines "$work/live-c.txt") <(interp_lines "$work/from-log-c.txt") ||
    fail "the comm log replayed differs: $(diff <(interp_lines "$work/live-c.txt") <(interp_lines "$work/from-log-c.txt") | head -5)"
# A comm log keeps no markers: their column is left out.
without_markers() { cut -d, -f3- "$1" | sed -E 's/,[^,]*\r$//'; }
cmp -s <(without_markers "$work/live.csv") <(without_markers "$work/from-log.csv") ||
    fail "the comm log replay's readings differ"

# The archive survives a SIGKILL: the cut session shows as ended
# unexpectedly, its length from its last chunk, and the archive is whole.
"$log_tool" --port "COM1=$device" --record "$work/killed.sqlite" > /dev/null 2>&1 &
killed=$!
sleep 7
kill -9 $killed
wait $killed 2> /dev/null
"$log_tool" --sessions "$work/killed.sqlite" > "$work/sessions.txt" || fail "--sessions of a cut archive failed"
grep -qE '^    1  .*  0:00:0[4-7] +[1-9][0-9]* .*\(ended unexpectedly\)$' "$work/sessions.txt" ||
    fail "the killed session: $(cat "$work/sessions.txt")"
[ "$(sqlite3 "$work/killed.sqlite" 'pragma integrity_check')" = ok ] || fail "the killed archive is damaged"

# A disk that refuses the archive's writes pauses the recording, with one
# line, and nothing else: the panes and polling go on. The run says at its
# end that its recording missed cycles. (No file past its first page: with
# a little more room the emptied WAL would let the recording resume. The
# panes go through cat, out of the limit's reach.)
(trap '' XFSZ; ulimit -f 8; exec "$log_tool" --port "COM1=$device" --display-comm --duration 8 \
    --record "$work/full.sqlite" 2> "$work/full-err.txt") | cat > "$work/full-out.txt"
status=${PIPESTATUS[0]}
[ $status -eq 5 ] || fail "a full disk under the archive ended the run with $status"
[ "$(grep -c 'record error' "$work/full-err.txt")" -eq 1 ] || fail "no single word of the archive's full disk: $(cat "$work/full-err.txt")"
grep -q '^Comm err: <record error: .*recording paused: trying again every 5 s>$' "$work/full-out.txt" ||
    fail "no Comm err line for the full disk"
grep -q 'cycles of the run are not in the recording' "$work/full-err.txt" || fail "no word of the cycles missed"
[ "$(grep -c 'rcvd result6' "$work/full-out.txt")" -ge 6 ] || fail "polling stopped with the archive's disk full"

# Two programs recording into one archive at once both get their session.
"$log_tool" --simulate --duration 4 --record "$work/shared.sqlite" > /dev/null 2>&1 &
first=$!
"$log_tool" --simulate --duration 4 --record "$work/shared.sqlite" > /dev/null 2>&1
wait $first
"$log_tool" --sessions "$work/shared.sqlite" > "$work/sessions.txt"
[ "$(grep -cE '^ +[12]  .*  0:00:0[34]  +[1-9][0-9]* +0 +0  VIN: ' "$work/sessions.txt")" -eq 2 ] ||
    fail "two writers: $(cat "$work/sessions.txt")"

# A device another program has open is not shared with it.
sleep 30 < "$device" &
holder=$!
"$log_tool" --port "COM1=$device" --duration 1 > /dev/null 2> "$work/err.txt"
status=$?
kill $holder
[ $status -eq 1 ] || fail "a device another program has open was taken ($status)"
grep -q "^kestrane-log: $device: in use: pid $holder (sleep) has it open$" "$work/err.txt" || fail "no word of who holds the device: $(cat "$work/err.txt")"

# Standard output that takes nothing (a pipe nobody reads) holds up neither
# polling nor the end of the run; one that goes away ends only the printing.
"$sim_tool" --full-speed --no-dtcs --duration 30 > "$work/fast.out" &
fast=$!
fast_device=$(device_of "$work/fast.out") || exit 1
mkfifo "$work/stalled"
exec 3<> "$work/stalled"
timeout -k 2 10 "$log_tool" --port "COM1=$fast_device" --display-comm --duration 4 --comm-log "$work/stalled-c.txt" \
    > "$work/stalled" 2> /dev/null
status=$?
exec 3>&-
[ $status -eq 0 ] || fail "run with a stalled standard output ended with $status"
[ "$(grep -c 'rcvd result6' "$work/stalled-c.txt")" -ge 40 ] || fail "polling stopped with standard output stalled"
# The controller stays quiet for 3 s after the last run's last request.
"$log_tool" --port "COM1=$fast_device" --display-comm --duration 5 --comm-log "$work/piped-c.txt" | head -n 1 > /dev/null
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "a reader that went away ended the run with ${PIPESTATUS[0]}"
[ "$(grep -c 'rcvd result6' "$work/piped-c.txt")" -ge 20 ] || fail "the logs stopped when standard output went away: $(grep -c "rcvd result6" "$work/piped-c.txt")"
kill $fast

# A device lost for good during the run is not a success.
"$sim_tool" --no-dtcs --hangup-at 1.5 --hangup-for 1 --link "$work/ttySIM" --duration 10 > /dev/null &
lost=$!
for _ in $(seq 50); do [ -e "$work/ttySIM" ] && break; sleep 0.1; done
"$log_tool" --port "COM1=$work/ttySIM" --duration 4 > /dev/null 2> "$work/err.txt"
status=$?
kill $lost
[ $status -eq 3 ] || fail "a run whose device was lost ended with $status"
grep -q 'the device was lost' "$work/err.txt" || fail "no word of the lost device"

# The simulator's link never takes the place of a file of the user's.
echo keep > "$work/mine.txt"
timeout 5 "$sim_tool" --link "$work/mine.txt" --duration 1 > /dev/null 2> "$work/err.txt"
[ $? -eq 1 ] || fail "kestrane-sim took the place of a regular file"
[ "$(cat "$work/mine.txt")" = keep ] || fail "the regular file at the link path was touched"
grep -q 'is not a link this simulator made' "$work/err.txt" || fail "no word of the file in the way"
timeout 5 "$sim_tool" --link "$work/no-such-folder/ttySIM" --duration 1 > /dev/null 2> "$work/err.txt"
[ $? -eq 1 ] || fail "a link into a missing folder did not fail"
grep -q 'cannot make the link' "$work/err.txt" || fail "no word of the link that could not be made"

# Options the parser takes but a run cannot use.
for bad in "--duration nan" "--comm-log=" "--run-log=" "--custom f4" "--custom 1" "--custom=" \
           "--simulate --port COM1=/dev/null" "--record=" "--record a.sqlite --no-record"; do
    # shellcheck disable=SC2086
    "$log_tool" $bad > /dev/null 2> "$work/err.txt"
    [ $? -eq 2 ] || fail "'$bad' was not refused"
done
# A copy of an archive on read-only media lists and replays (as another user
# when root, for whom nothing is read-only).
mkdir "$work/readonly"
cp "$work/replayed.sqlite" "$work/readonly/"
chmod 444 "$work/readonly/replayed.sqlite"
chmod 555 "$work/readonly"
chmod 755 "$work"
as_reader() { if [ "$(id -u)" -eq 0 ]; then setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; else "$@"; fi; }
as_reader "$log_tool" --sessions "$work/readonly/replayed.sqlite" > "$work/ro-sessions.txt" 2>&1 ||
    fail "a read-only archive could not be listed: $(cat "$work/ro-sessions.txt")"
as_reader "$log_tool" --replay "$work/readonly/replayed.sqlite" --fast > /dev/null 2> "$work/ro-err.txt" ||
    fail "a read-only archive could not be replayed: $(cat "$work/ro-err.txt")"
chmod 755 "$work/readonly"

# The page's token can come from a file, out of sight of the process list.
echo "a-token-from-a-file" > "$work/token"
"$log_tool" --simulate --no-record --duration 1 --serve 127.0.0.1:0 --serve-token-file "$work/token" \
    > /dev/null 2> "$work/err.txt" || fail "--serve-token-file: $(cat "$work/err.txt")"
grep -q '?token=a-token-from-a-file$' "$work/err.txt" || fail "the token file was not read: $(cat "$work/err.txt")"

# A token goes into the page's address as it stands: one that would need
# encoding is refused. On every address, the page's address is each of this
# machine's, never 0.0.0.0.
for token in "with a blank" "and&more-text" "ca#fe-token" "tøken-tøken"; do
    "$log_tool" --simulate --no-record --duration 1 --serve 127.0.0.1:0 --serve-token "$token" > /dev/null 2> "$work/err.txt"
    [ $? -eq 2 ] && grep -q 'serve-token takes letters' "$work/err.txt" || fail "the token '$token' was taken"
done
"$log_tool" --simulate --no-record --duration 1 --serve 0.0.0.0:0 > /dev/null 2> "$work/err.txt" ||
    fail "--serve 0.0.0.0:0: $(cat "$work/err.txt")"
grep -q 'serving the live page at http://0\.0\.0\.0' "$work/err.txt" && fail "0.0.0.0 was printed as the page's address"
grep 'serving the live page at' "$work/err.txt" | tail -n 1 | grep -q '^kestrane-log: serving the live page at http://127\.0\.0\.1:[0-9]*/?token=[0-9a-f]*$' ||
    fail "the page's addresses: $(grep serving "$work/err.txt")"

# Two outputs, or an output and the archive read or its side files (-wal,
# -shm, -journal, which are the archive too), that are one file: refused
# before anything is opened, the archive untouched.
cp "$work/replayed.sqlite" "$work/keep.sqlite"
ln -s keep.sqlite "$work/keep-link.sqlite"
for bad in "--replay $work/keep.sqlite --csv $work/keep.sqlite" \
           "--replay $work/keep.sqlite --msl $work/keep-link.sqlite" \
           "--replay $work/keep.sqlite --comm-log $work/./keep.sqlite" \
           "--simulate --record $work/x.sqlite --csv $work/x.sqlite" \
           "--simulate --comm-log $work/x.txt --csv $work/x.txt" "--simulate --csv $work/x.txt --msl $work/x.txt" \
           "--simulate --record $work/x.sqlite --csv $work/x.sqlite-shm" \
           "--simulate --record $work/x.sqlite --comm-log $work/x.sqlite-wal" \
           "--replay $work/keep.sqlite --msl $work/keep.sqlite-journal"; do
    # shellcheck disable=SC2086
    "$log_tool" $bad --duration 1 > /dev/null 2> "$work/err.txt"
    [ $? -eq 2 ] || fail "'$bad' was not refused"
    grep -q 'name one file' "$work/err.txt" || fail "no word of the file named twice: $(head -1 "$work/err.txt")"
done
cmp -s "$work/replayed.sqlite" "$work/keep.sqlite" || fail "the archive was touched"
[ ! -e "$work/x.sqlite" ] && [ ! -e "$work/x.txt" ] && [ ! -e "$work/x.sqlite-shm" ] || fail "a refused run opened a file"
"$log_tool" --simulate --no-record --duration 1 --csv /dev/null --msl /dev/null > /dev/null 2>&1 ||
    fail "two exports to /dev/null were refused"

# An export on a FIFO nobody reads is refused at once, as a log is.
mkfifo "$work/unread"
timeout -k 2 10 "$log_tool" --simulate --no-record --duration 1 --csv "$work/unread" > /dev/null 2> "$work/err.txt"
status=$?
[ $status -eq 4 ] || fail "an export on a FIFO with no reader ended with $status"
grep -q 'a FIFO with no reader' "$work/err.txt" || fail "no word of the FIFO: $(cat "$work/err.txt")"

# The figures along the way come without --duration too (the black box's
# command line), and a file past the size limit stops only its export: the
# run goes on to its end, and its status says the export was cut short.
"$log_tool" --simulate --no-record --stats 1 > /dev/null 2> "$work/err.txt" &
running=$!
sleep 3.5
kill -TERM $running
wait $running || fail "a run ended by SIGTERM ended with $?"
[ "$(grep -c 'cycles per second' "$work/err.txt")" -ge 3 ] || fail "--stats without --duration: $(cat "$work/err.txt")"
grep -q 'nan' "$work/err.txt" && fail "--stats printed nan: $(cat "$work/err.txt")"
# Every S seconds on the dot, also with a standard output nobody reads: at
# 2, 4, 6 and 8 s, and once at the end.
"$log_tool" --simulate --no-record --stats 2 --duration 9 2> "$work/err.txt" | sleep 10
[ "$(grep -c 'cycles per second' "$work/err.txt")" -eq 5 ] || fail "--stats 2 for 9 s: $(grep 'connected' "$work/err.txt")"
(ulimit -f 1; "$log_tool" --simulate --no-record --duration 4 --csv "$work/limited.csv" > /dev/null 2> "$work/err.txt")
status=$?
[ $status -eq 4 ] || fail "a file past ulimit -f ended the run with $status"
grep -q 'export stopped' "$work/err.txt" || fail "no word of the export that stopped: $(cat "$work/err.txt")"
grep -q 'cycles per second' "$work/err.txt" || fail "the run with a stopped export did not go on to its end"

# Neither a device nor a FIFO is a recording: refused at once, the FIFO not
# even opened (its open would wait for a writer).
mkfifo "$work/fifo"
for source in /dev/zero "$work/fifo"; do
    timeout 20 "$log_tool" --replay "$source" --fast > /dev/null 2> "$work/err.txt"
    status=$?
    [ $status -eq 1 ] && grep -q 'not a file' "$work/err.txt" || fail "--replay $source ended with $status: $(cat "$work/err.txt")"
done

"$log_tool" --simulate --comm-log "$work/no-such-folder/c.txt" --duration 1 > /dev/null 2> "$work/err.txt"
[ $? -eq 4 ] || fail "a log that could not be opened did not end the run with 4"
grep -q 'cannot open the comm log' "$work/err.txt" || fail "no word of the log that could not be opened"

"$log_tool" --com 5 > /dev/null 2> "$work/err.txt"
[ $? -eq 2 ] || fail "bad option exit code"
grep -q -- '--com' "$work/err.txt" || fail "usage message"
"$log_tool" --custom 'f4,zz' > /dev/null 2> "$work/err.txt"
[ $? -eq 2 ] || fail "refused custom text exit code"

"$log_tool" --port "COM1=$work/no-such-device" --duration 1 > /dev/null 2> "$work/err.txt"
[ $? -eq 1 ] || fail "failed connect exit code"
grep -qx 'Connection failed!' "$work/err.txt" || fail "failed connect message"
echo "kestrane-log session: all checks passed"
