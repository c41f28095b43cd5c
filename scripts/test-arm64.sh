#!/usr/bin/env bash
# The headless programs and the tests cross-built for arm64, and the unit
# tests run under qemu-user. Installs, as root, Debian's arm64 cross
# compiler, qemu-user-static and the arm64 libraries (multiarch).
#
# Not yet here: the small arm64 virtual machine for the tests qemu-user
# cannot run. Those are the tests of the serial line (termios2 with BOTHER,
# which qemu-user 7.2 does not translate) and the tests with several
# threads: under qemu-user on this machine even a program of two threads
# taking one std::mutex hangs, so those wait for the virtual machine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
packages=(crossbuild-essential-arm64 qemu-user-static libgtest-dev:arm64 libgmock-dev:arm64 libsqlite3-dev:arm64
          libcsv-dev:arm64 libcpp-httplib-dev:arm64)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "test-arm64.sh needs: dpkg --add-architecture arm64 && apt-get install ${missing[*]}" >&2
        exit 1
    fi
    dpkg --print-foreign-architectures | grep -qx arm64 || dpkg --add-architecture arm64
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DKESTRANE_DESKTOP=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build-arm64 -j "$(nproc)" --target unit_tests kestrane-log kestrane-sim e2e_tests
# For the virtual machine, when it comes: the serial line and several threads.
needs_the_vm='PosixCommPortTest.*:PortWaitTest.*:DeviceHoldersTest.*:LinkTest.*:LogFilesTest.LinesStayWhole*'
needs_the_vm+=':ListDispTest.LinesFromTwoThreads*:Snapshot.*:Recording.*:SessionArchiveTest.*'
qemu-aarch64-static -L /usr/aarch64-linux-gnu build-arm64/tests/unit_tests --gtest_brief=1 \
    --gtest_filter="-$needs_the_vm"
