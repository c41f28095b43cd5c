#!/usr/bin/env bash
# The unit and end-to-end tests under ASan and UBSan, and the threaded tests
# (link, panes, logs, snapshots, whole sessions) under TSan.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests
build() {
    cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRANE_DESKTOP=OFF -DKESTRANE_SANITIZE="$2" >/dev/null
    cmake --build "$1" -j "$(nproc)"
}
build build-asan address
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-asan --output-on-failure
build build-tsan thread
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --test-dir build-tsan --output-on-failure \
    -R 'LinkTest|ListDispTest.LinesFromTwoThreads|LogFilesTest.LinesStayWhole|Snapshot|LinkE2E|kestrane_log_session'
