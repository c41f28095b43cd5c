#!/usr/bin/env bash
# Installs what building and testing Kestrane needs on Debian. As root it
# installs the missing packages with apt-get; otherwise it names them.
set -euo pipefail

# What building and running the programs needs; with --tests, what the tests
# need too; with --no-desktop (a board), no Qt at all.
#   scripts/setup.sh [--tests] [--no-desktop]
tests=0 desktop=1
for argument in "$@"; do
    case "$argument" in
        --tests) tests=1 ;;
        --no-desktop) desktop=0 ;;
        *) echo "setup.sh: unknown option $argument" >&2; exit 2 ;;
    esac
done
packages=(cmake g++ make libcli11-dev libsqlite3-dev libmuparser-dev nlohmann-json3-dev)
[ $desktop -eq 1 ] && packages+=(qt6-base-dev qt6-qpa-plugins libx11-dev fonts-dejavu-core)
# clang checks the thread-safety annotations in the tests; the fuzz targets
# also want its sanitizer and libFuzzer runtimes. The live page is tested in
# Chromium, driven from Node.js by playwright-core (tests/browser, from the
# npm registry).
if [ $tests -eq 1 ]; then
    packages+=(clang libgtest-dev libgmock-dev sqlite3 chromium)
    command -v npm > /dev/null || packages+=(npm)
    [ -n "${KESTRANE_FUZZ_DEPS:-}" ] && packages+=(libclang-rt-dev)
fi

browser_tests=$(dirname "$0")/../tests/browser
install_browser_tests() {
    [ $tests -eq 0 ] || [ -d "$browser_tests/node_modules/playwright-core" ] ||
        npm ci --prefix "$browser_tests" --no-audit --no-fund
}

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
    install_browser_tests
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    # Another apt-get (an unattended upgrade, say) may hold the dpkg lock: wait for it.
    wait_for_lock=(-o DPkg::Lock::Timeout=300)
    fuser /var/lib/dpkg/lock-frontend > /dev/null 2>&1 && echo "setup.sh: waiting for another apt-get to finish" >&2
    apt-get "${wait_for_lock[@]}" update -q
    apt-get "${wait_for_lock[@]}" install -y -q --no-install-recommends "${missing[@]}"
    install_browser_tests
else
    echo "Kestrane needs these Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
fi
