#!/usr/bin/env bash
# Set-up, build, and a run of the tool on the simulated controller: the
# live panel and every pane line on standard output for a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target kestrane-log kestrane-sim
exec build/kestrane-log --simulate --panel --duration "${KESTRANE_DEMO_SECONDS:-15}" "$@"
