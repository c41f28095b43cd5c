#!/usr/bin/env bash
# The archive on a small disk that fills and then has room again: the
# recording pauses, resumes once there is room, and stays resumed, because
# the WAL gives back what it held instead of growing into the room that
# came back. Runs in a mount namespace of its own, on a small tmpfs; where
# the machine allows no such namespace it says so and passes.
set -u
source "$(dirname "$0")/common.sh"
if [ -z "${KESTRANE_IN_NAMESPACE:-}" ]; then
    if ! unshare -rm true 2> /dev/null; then
        echo "SKIP: no user and mount namespace here"
        exit 0
    fi
    KESTRANE_IN_NAMESPACE=1 exec unshare -rm "$0" "$@"
fi
disk="$work/disk"
mkdir -p "$disk"
mount -t tmpfs -o size=16m tmpfs "$disk" || fail "no tmpfs in the namespace"

"$sim_tool" --full-speed --duration 60 > "$work/sim.out" &
sim=$!
device=$(device_of "$work/sim.out") || exit 1
"$log_tool" --port "COM1=$device" --duration 50 --record "$disk/a.sqlite" > "$work/out.txt" 2> "$work/err.txt" &
logger=$!
trap 'kill $sim $logger 2>/dev/null; wait; umount "$disk" 2>/dev/null; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT

# Until a line appears in the run's output; false after 20 s.
await() {
    for _ in $(seq 200); do grep -q "$1" "$work/out.txt" && return 0; sleep 0.1; done
    return 1
}

sleep 8  # the WAL holds several seconds of commits
dd if=/dev/zero of="$disk/fill" bs=64k 2> /dev/null
await '<record error: ' || fail "the full disk was not said: $(cat "$work/out.txt" "$work/err.txt" | tail -5)"
truncate -s -768K "$disk/fill"
await '<record back: ' || fail "the recording did not resume: $(grep 'record' "$work/out.txt")"
sleep 25
[ "$(grep -c '<record error: ' "$work/out.txt")" -eq 1 ] ||
    fail "the recording failed again after the room came back: $(grep 'record' "$work/out.txt")"
kill $logger
wait $logger
[ "$(sqlite3 "$disk/a.sqlite" 'pragma integrity_check')" = ok ] || fail "the archive is damaged"
echo "PASS: the recording resumed and stayed resumed"
