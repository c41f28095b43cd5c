#!/usr/bin/env bash
# Builds and prints the session figures: kestrane-log against the simulated
# controller on a pseudo-terminal at line timing (20 seconds by default).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target kestrane-log session_bench
build/bench/session_bench build/kestrane-log "${1:-20}"
