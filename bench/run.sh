#!/usr/bin/env bash
# Builds and prints the figures of one run: kestrane-log against the
# simulated controller on a pseudo-terminal at line timing (20 seconds by
# default) and at full speed, and the desktop program's start.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target kestrane kestrane-log session_bench
build/bench/session_bench build/kestrane-log build/kestrane "${1:-20}"
