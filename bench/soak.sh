#!/usr/bin/env bash
# The fault soak (60 seconds by default): faults on the line, a hang-up,
# requests hammered from a second thread, comm logs switched; prints the
# summary and fails when a check does.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRANE_TESTS=ON >/dev/null
cmake --build build -j "$(nproc)" --target soak
build/bench/soak "${1:-60}"
