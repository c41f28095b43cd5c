#!/usr/bin/env bash
# The black box's systemd unit and udev rule, checked by the system's own
# tools where they are installed (exit 77: skipped). The unit is checked with
# ExecStart on the built program, which verify wants to find.
set -u
template=$1
rules=$2
log_tool=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
checked=0
if command -v systemd-analyze > /dev/null; then
    sed -e "s|@KESTRANE_LOG@|$log_tool|" -e "s|@KESTRANE_DOC_DIR@|$work|" "$template" > "$work/kestrane-log.service"
    # verify warns without failing on a value it cannot parse: any word from it is a fault.
    output=$(systemd-analyze verify "$work/kestrane-log.service" 2>&1)
    status=$?
    if [ $status -ne 0 ] || [ -n "$output" ]; then
        echo "FAIL: systemd-analyze verify ($status): $output"
        exit 1
    fi
    # The exposure systemd scores the unit at: under 4 of 10 ("OK").
    if ! systemd-analyze security --offline=true --threshold=39 "$work/kestrane-log.service" > "$work/security.txt" 2>&1; then
        echo "FAIL: systemd-analyze security: $(tail -n 1 "$work/security.txt")"
        exit 1
    fi
    checked=1
fi
if command -v udevadm > /dev/null && udevadm verify --help > /dev/null 2>&1; then
    udevadm verify "$rules" || { echo "FAIL: udevadm verify"; exit 1; }
    checked=1
fi
[ $checked -eq 1 ] || { echo "neither systemd-analyze nor udevadm verify is installed: skipped"; exit 77; }
echo "black box units: verified"
