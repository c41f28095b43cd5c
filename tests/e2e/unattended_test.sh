#!/usr/bin/env bash
# kestrane-log left alone in a car: an adapter unplugged three times comes
# back each time into the same logs and recording, a start before the
# adapter is plugged in waits for it, and SIGTERM ends the run cleanly.
set -u
source "$(dirname "$0")/common.sh"
export XDG_DATA_HOME="$work/data"

# Unplugged at 4 s, 19 s and 34 s for 2 s each; the device comes back under
# another name, behind the same link.
"$sim_tool" --no-dtcs --link "$work/ttyKESTRANE" --hangup-at 4 --hangup-for 2 --hangup-every 15 --hangups 3 \
    --duration 60 > "$work/sim.out" &
sim=$!
for _ in $(seq 50); do [ -e "$work/ttyKESTRANE" ] && break; sleep 0.1; done
"$log_tool" --port "COM1=$work/ttyKESTRANE" --reconnect --duration 45 --record "$work/car.sqlite" \
    --comm-log "$work/c.txt" --run-log "$work/r.txt" > "$work/out.txt" 2> "$work/err.txt"
status=$?
kill $sim
[ $status -eq 0 ] || fail "the reconnecting run ended with $status: $(cat "$work/err.txt")"
[ "$(grep -c 'hung up' "$work/sim.out")" -eq 3 ] || fail "the simulator hung up $(grep -c 'hung up' "$work/sim.out") times"
[ "$(grep -cx 'Comm err: <CE-lost-1167>' "$work/out.txt")" -eq 3 ] || fail "lost lines: $(grep -c CE-lost "$work/out.txt")"
[ "$(grep -cx 'Comm err: <CE-back>' "$work/out.txt")" -eq 3 ] || fail "back lines: $(grep -c CE-back "$work/out.txt")"
grep -q 'devices lost 3' "$work/err.txt" || fail "the link figures: $(cat "$work/err.txt")"
grep -q 'reconnects 3$' "$work/err.txt" || fail "the reconnects: $(cat "$work/err.txt")"
# Polling went on after the last time back (at about 36 s).
first_frame=$(grep -m 1 ' Interp: at ' "$work/c.txt" | cut -c1-8)
last_cycle=$(grep 'Interp: at rcvd result6' "$work/c.txt" | tail -n 1 | cut -c1-8)
seconds() { IFS=: read -r h m s <<< "$1"; echo $((10#$h * 3600 + 10#$m * 60 + 10#$s)); }
polled=$(( ($(seconds "$last_cycle") - $(seconds "$first_frame") + 86400) % 86400 ))
[ "$polled" -ge 40 ] || fail "polling stopped at $last_cycle, $polled s after $first_frame"
# Every line whole: a known start, a CR LF end.
torn=$(grep -cvE $'^(RCV: [0-9:]{8}: .*|XMIT: [0-9:]{8}: [0-9A-F,]+|Interp:SendCmnd: .*|[0-9:]{8} Interp: at .*)\r$' "$work/c.txt")
[ "$torn" -eq 0 ] || fail "$torn torn or unknown comm log lines: $(grep -vE $'^(RCV: |XMIT: |Interp:|[0-9:]{8} Interp: at ).*\r$' "$work/c.txt" | head -n 3)"
[ "$(grep -c '^Run beginning' "$work/r.txt")" -eq 1 ] || fail "the run log was started again"
# The recording holds the outages: its replay sees them as the live run did.
"$log_tool" --replay "$work/car.sqlite" --fast > "$work/replay-out.txt" 2> "$work/replay-err.txt" ||
    fail "the replay of the reconnecting run"
grep -q 'reconnects 3$' "$work/replay-err.txt" || fail "the replay's reconnects: $(cat "$work/replay-err.txt")"
[ "$(grep -cx 'Comm err: <CE-back>' "$work/replay-out.txt")" -eq 3 ] || fail "the replay's back lines"

# Started before the adapter: it says so once, waits, and connects when it appears.
"$log_tool" --port "COM1=$work/ttyLATER" --wait-for-port --duration 4 --no-record --comm-log "$work/later.txt" \
    > /dev/null 2> "$work/later-err.txt" &
waiting=$!
sleep 3
kill -0 $waiting 2>/dev/null || fail "kestrane-log did not wait for the port: $(cat "$work/later-err.txt")"
"$sim_tool" --no-dtcs --link "$work/ttyLATER" --duration 15 > /dev/null &
sim=$!
wait $waiting
status=$?
kill $sim
[ $status -eq 0 ] || fail "the run that waited for its port ended with $status: $(cat "$work/later-err.txt")"
[ "$(grep -c "waiting for COM1 ($work/ttyLATER) to appear" "$work/later-err.txt")" -eq 1 ] ||
    fail "the wait was not told once: $(cat "$work/later-err.txt")"
[ "$(grep -c 'rcvd result6' "$work/later.txt")" -ge 3 ] || fail "no polling after the port appeared"

# SIGTERM, as systemd stops the service: the session ends with everything committed.
"$sim_tool" --no-dtcs --link "$work/ttyTERM" --duration 15 > /dev/null &
sim=$!
for _ in $(seq 50); do [ -e "$work/ttyTERM" ] && break; sleep 0.1; done
"$log_tool" --port "COM1=$work/ttyTERM" --reconnect --record "$work/term.sqlite" > /dev/null 2>&1 &
logger=$!
sleep 4
kill -TERM $logger
wait $logger
status=$?
kill $sim
[ $status -eq 0 ] || fail "SIGTERM ended the run with $status"
"$log_tool" --sessions "$work/term.sqlite" > "$work/sessions.txt" || fail "--sessions of the stopped run"
grep -qE '^ +1  .* 0:00:0[345] ' "$work/sessions.txt" || fail "the stopped session: $(cat "$work/sessions.txt")"
# The no-car check of docs/BLACK-BOX.md as the service runs it: a user of its
# own in the dialout group opens the simulator's device, as it would a real
# adapter's (dialout, 0660). Needs root to take that user's place.
if [ "$(id -u)" -eq 0 ] && command -v setpriv > /dev/null && getent group dialout > /dev/null; then
    chmod 755 "$work"
    mkdir "$work/state"
    chown 61234:65534 "$work/state"
    "$sim_tool" --no-dtcs --link "$work/ttyUNIT" --duration 15 > /dev/null &
    sim=$!
    for _ in $(seq 50); do [ -e "$work/ttyUNIT" ] && break; sleep 0.1; done
    [ "$(stat -L -c '%G %a' "$work/ttyUNIT")" = "dialout 660" ] ||
        fail "the simulator's device is not an adapter's: $(stat -L -c '%U %G %a' "$work/ttyUNIT")"
    HOME="$work/state" setpriv --reuid=61234 --regid=65534 --groups="$(getent group dialout | cut -d: -f3)" \
        "$log_tool" --port "COM1=$work/ttyUNIT" --wait-for-port --reconnect --record "$work/state/sessions.sqlite" \
        --duration 4 > /dev/null 2> "$work/unit-err.txt"
    status=$?
    kill $sim
    [ $status -eq 0 ] || fail "as the service's user: $status $(cat "$work/unit-err.txt")"
    grep -q 'cycles per second [1-9]' "$work/unit-err.txt" || fail "no polling as the service's user: $(cat "$work/unit-err.txt")"
else
    echo "not root, or no setpriv or dialout group: the check as the service's user is skipped"
fi
echo "unattended logging: all checks passed"
