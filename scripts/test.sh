#!/usr/bin/env bash
# Set-up, build and every test, from a fresh clone.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRANE_TESTS=ON
cmake --build build -j "$(nproc)"
ctest --test-dir build --output-on-failure
