#!/usr/bin/env bash
# Set-up, build, and Kestrane on the simulated controller: the desktop
# window when there is a display (connect with Alt+C), otherwise the
# headless front-end printing the live panel and the pane lines for a few
# seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRANE_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)" --target kestrane kestrane-log kestrane-sim
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec build/kestrane --simulate "$@"
fi
echo "No display here: running kestrane-log --simulate --panel for ${KESTRANE_DEMO_SECONDS:-15} seconds instead." >&2
exec build/kestrane-log --simulate --panel --duration "${KESTRANE_DEMO_SECONDS:-15}" "$@"
