#!/usr/bin/env bash
# Where a recording session's time goes: kestrane-log on the simulated
# controller on a pseudo-terminal at line timing, sampled by perf with call
# graphs every 20 us of its CPU, for SECONDS (20 by default). Prints the
# entries that take the most samples, by themselves and with their callees;
# the data stays in build/profile.data for `perf report -i`.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
command -v perf > /dev/null || { echo "profile.sh: perf is needed (Debian's linux-perf)" >&2; exit 1; }
cmake --build build -j "$(nproc)" --target kestrane-log kestrane-sim > /dev/null
work=$(mktemp -d)
trap 'kill "$sim" 2> /dev/null || true; rm -rf "$work"' EXIT
build/kestrane-sim --no-dtcs > "$work/device" 2> /dev/null &
sim=$!
for _ in $(seq 50); do [ -s "$work/device" ] && break; sleep 0.1; done
perf record -q -e cpu-clock -c 20000 -g -o build/profile.data -- \
  build/kestrane-log --port "COM1=$(cat "$work/device")" --duration "$seconds" --record "$work/archive.sqlite" \
  > /dev/null 2> "$work/log"
# The top lines of a report: its entries, not their call chains.
top() { perf report -i build/profile.data "$1" --sort symbol --stdio 2> /dev/null | grep -E '^ +[0-9.]+%' |
  sed -E 's/ +- +- +$//' | head -"$2" || true; }
perf report -i build/profile.data --stdio 2> /dev/null | grep -E '^# (Samples|Event count)' || true
echo "== by themselves"
top --no-children 15
echo "== with what they call"
top --children 25
