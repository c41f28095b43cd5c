#!/usr/bin/env bash
# Builds and prints the figures of one run: kestrane-log against the
# simulated controller on a pseudo-terminal at line timing (20 seconds by
# default) and at full speed, the desktop program's start, and a repaint
# of its strip charts, and what the live page costs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRANE_TESTS=ON >/dev/null
cmake --build build -j "$(nproc)" --target kestrane kestrane-log session_bench serve_bench chart_bench
build/bench/session_bench build/kestrane-log build/kestrane "${1:-20}"
build/bench/serve_bench build/kestrane-log "${1:-20}"
QT_QPA_PLATFORM=offscreen build/bench/chart_bench 2> /dev/null
