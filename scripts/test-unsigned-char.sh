#!/usr/bin/env bash
# The core and its unit tests built with plain char unsigned, as it is on
# arm64: a fault that depends on the signedness of char shows up here,
# without an emulator.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests
cmake -S . -B build-unsigned-char -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRANE_DESKTOP=OFF \
    -DCMAKE_CXX_FLAGS=-funsigned-char > /dev/null
cmake --build build-unsigned-char -j "$(nproc)" --target unit_tests
build-unsigned-char/tests/unit_tests --gtest_brief=1
