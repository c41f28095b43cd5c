#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan and UBSan) and runs each for
# the given number of seconds (default 30), starting from the seed corpora.
# A longer run: scripts/fuzz.sh 3600
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
KESTRANE_FUZZ_DEPS=1 scripts/setup.sh --tests
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DKESTRANE_FUZZ=ON -DKESTRANE_DESKTOP=OFF -DKESTRANE_SANITIZE=address >/dev/null
targets=(receive_stream custom_command_parser monitor_address_parser request_head formula_parser)
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]/#/fuzz_}"
for target in "${targets[@]}"; do
    corpus="build-fuzz/corpus/$target"
    mkdir -p "$corpus"
    echo "== fuzz_$target for ${seconds}s"
    "build-fuzz/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
        "$corpus" "tests/fuzz/corpus/$target" 2>&1 | grep -E '^(#|==|stat::number_of_executed_units|SUMMARY|ERROR|Done)' | tail -n 4
done
