#!/usr/bin/env bash
# Installs what building and testing Kestrane needs on Debian. As root it
# installs the missing packages with apt-get; otherwise it names them.
set -euo pipefail

# clang checks the thread-safety annotations in the tests; the fuzz targets
# also want its sanitizer and libFuzzer runtimes.
packages=(cmake g++ make clang libgtest-dev libgmock-dev libcli11-dev libsqlite3-dev sqlite3 libcsv-dev qt6-base-dev
          qt6-qpa-plugins libx11-dev fonts-dejavu-core)
[ -n "${KESTRANE_FUZZ_DEPS:-}" ] && packages+=(libclang-rt-dev)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
else
    echo "Kestrane needs these Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
fi
