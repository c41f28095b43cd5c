# What the end-to-end scripts share, sourced with their two arguments:
# kestrane-log and kestrane-sim, a work folder removed at the exit (kept
# with KEEP_WORK=1), the simulator in $sim stopped then, and fail.
log_tool=$1
sim_tool=$2
work=$(mktemp -d)
sim=""
trap 'kill $sim 2>/dev/null; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The device a kestrane-sim writing its report into the file names first.
device_of() {
    for _ in $(seq 50); do [ -s "$1" ] && break; sleep 0.1; done
    local device
    device=$(head -n 1 "$1")
    [ -e "$device" ] || fail "kestrane-sim gave no device: $device"
    echo "$device"
}
