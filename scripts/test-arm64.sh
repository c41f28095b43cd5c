#!/usr/bin/env bash
# The headless programs and the tests cross-built for arm64 and run there:
# the unit tests under qemu-user, and every unit test and the link's
# end-to-end tests in a small arm64 virtual machine (qemu-system-aarch64
# with Debian's arm64 kernel and an initramfs holding the cross-built
# programs, their libraries and a tiny init that runs them and powers off).
# The machine also installs the arm64 package's contents (scripts/package.sh)
# and runs the packaged kestrane-log. The machine's result is the script's.
# Installs, as root, Debian's arm64 cross compiler, qemu and the arm64
# libraries (multiarch).
#
# qemu-user runs only the tests with one thread and no serial line: it does
# not translate termios2 (BOTHER), and on this machine even a program of two
# threads taking one std::mutex hangs under it. The machine runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests
packages=(crossbuild-essential-arm64 qemu-user-static qemu-system-arm cpio libgtest-dev:arm64 libgmock-dev:arm64
          libsqlite3-dev:arm64 libmuparser2v5:arm64)
source scripts/packages.sh
install_packages test-arm64.sh "${packages[@]}"

build=$PWD/build-arm64
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DKESTRANE_DESKTOP=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" -j "$(nproc)" --target unit_tests kestrane-log kestrane-sim e2e_tests
scripts/package.sh --arch arm64
package=$(ls build-package/kestrane-log_*_arm64.deb)

echo "== unit tests under qemu-user (one thread, no serial line)"
needs_the_vm='PosixCommPortTest.*:PortWaitTest.*:DeviceHoldersTest.*:LinkTest.*:LogFilesTest.LinesStayWhole*'
needs_the_vm+=':ListDispTest.LinesFromTwoThreads*:Snapshot.*:Recording.*:SessionArchiveTest.*:ExportTest.*'
needs_the_vm+=':ConsoleOutput.*:WebServerTest.*:BoundedQueue.*:ArchiveEditsTest.*:DatalogActionsTest.*:ReplayRunTest.*'
qemu-aarch64-static -L /usr/aarch64-linux-gnu "$build/tests/unit_tests" --gtest_brief=1 \
    --gtest_filter="-$needs_the_vm"

echo "== every unit test and the link's end-to-end tests in an arm64 virtual machine"
# Under software emulation a thread may wake 20 ms late: a test of a 30 ms
# pause against a 50 ms gap is for real processors (it runs on the build's).
timed_to_the_millisecond='LinkE2E.AReplyThatPausesMidFrameIsGivenUpPastTheGapAndKeptWithin'
vm=$build/vm
mkdir -p "$vm/debs"
kernel_package=$(apt-cache depends linux-image-arm64:arm64 | awk '/Depends: linux-image-/{print $2; exit}')
(cd "$vm/debs" && for package in "$kernel_package" busybox-static:arm64; do
    ls "${package%%:*}"_*.deb > /dev/null 2>&1 || apt-get download "$package" > /dev/null
done)
rm -rf "$vm/unpacked" "$vm/initrd"
for deb in "$vm"/debs/*.deb; do dpkg-deb -x "$deb" "$vm/unpacked"; done
root=$vm/initrd
# The initramfs stays writable in memory: /tmp is its own folder, not a
# tmpfs over the programs when they were built under /tmp.
mkdir -p "$root"/{bin,dev,proc,sys,tmp,lib}
cp "$vm/unpacked/bin/busybox" "$root/bin/"
for tool in sh mount mkdir sleep poweroff echo ifconfig grep wc; do ln -s busybox "$root/bin/$tool"; done
# The programs at the paths they were built for (the e2e tests find kestrane-sim there).
for program in tests/unit_tests tests/e2e_tests kestrane-sim kestrane-log; do
    mkdir -p "$root$build/$(dirname "$program")"
    cp "$build/$program" "$root$build/$program"
done
# The package's files in their places, as dpkg would put them.
dpkg-deb -x "$package" "$root"
needed() { aarch64-linux-gnu-readelf -d "$1" | awk -F'[][]' '/NEEDED/ {print $2}'; }
library() {
    for dir in /usr/aarch64-linux-gnu/lib /usr/lib/aarch64-linux-gnu /lib/aarch64-linux-gnu; do
        [ -e "$dir/$1" ] && { echo "$dir/$1"; return; }
    done
    echo "test-arm64.sh: no arm64 $1" >&2
    exit 1
}
todo=$(for program in "$build"/{tests/unit_tests,tests/e2e_tests,kestrane-sim,kestrane-log} "$root/usr/bin/kestrane-log"; do
    needed "$program"
done)
copied=" "
while [ -n "$todo" ]; do
    next=""
    for name in $todo; do
        case "$copied" in *" $name "*) continue ;; esac
        copied+="$name "
        path=$(library "$name")
        cp -L "$path" "$root/lib/"
        next+=" $(needed "$path")"
    done
    todo=$next
done
cp -L /usr/aarch64-linux-gnu/lib/ld-linux-aarch64.so.1 "$root/lib/"
cat > "$root/init" <<INIT
#!/bin/sh
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mkdir -p /dev/pts
mount -t devpts devpts /dev/pts
ifconfig lo 127.0.0.1 up
$build/tests/unit_tests --gtest_brief=1
echo "kestrane-vm: unit tests \$?"
$build/tests/e2e_tests --gtest_brief=1 --gtest_filter=-$timed_to_the_millisecond
echo "kestrane-vm: e2e tests \$?"
/usr/bin/kestrane-log --help | grep -q "Exit status: 0 done"
echo "kestrane-vm: packaged help \$?"
/usr/bin/kestrane-log --simulate --duration 3 --no-record --csv /tmp/drive.csv && [ \$(wc -l < /tmp/drive.csv) -gt 2 ]
echo "kestrane-vm: packaged run \$?"
poweroff -f
INIT
chmod +x "$root/init"
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1 > "$vm/initrd.cpio.gz")
timeout 600 qemu-system-aarch64 -M virt -cpu cortex-a57 -smp 2 -m 1024 -nographic -no-reboot -nic none \
    -kernel "$vm"/unpacked/boot/vmlinuz-* -initrd "$vm/initrd.cpio.gz" -append "console=ttyAMA0 quiet panic=-1" |
    tee "$vm/console.txt"
for part in "unit tests" "e2e tests" "packaged help" "packaged run"; do
    grep -q "^kestrane-vm: $part 0" "$vm/console.txt" || { echo "FAIL: arm64 $part"; exit 1; }
done
echo "arm64: all tests passed, and the package runs"
