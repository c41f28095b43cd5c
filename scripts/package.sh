#!/usr/bin/env bash
# Builds the packages into build-package/: the Debian packages kestrane-log
# for amd64 and arm64 (cross-built) and kestrane for amd64, checked with
# lintian --pedantic (an error or a warning fails the script), and kestrane.exe and kestrane-log.exe
# for Windows (cross-built with mingw-w64, statically linked) as
# kestrane-windows-x86_64.zip and the installer kestrane-setup-VERSION.exe.
# Installs, as root, what it needs.
#   scripts/package.sh [--arch amd64|arm64|windows]    (default: all three)
set -euo pipefail
cd "$(dirname "$0")/.."
arches=(amd64 arm64 windows)
case "${1:-}" in
    "") ;;
    --arch) arches=("${2:?--arch wants amd64, arm64 or windows}") ;;
    *) echo "package.sh: unknown option $1" >&2; exit 2 ;;
esac
for arch in "${arches[@]}"; do
    case "$arch" in
        amd64 | arm64 | windows) ;;
        *) echo "package.sh: no architecture $arch" >&2; exit 2 ;;
    esac
done
debian_arches=()
for arch in "${arches[@]}"; do [ "$arch" = windows ] || debian_arches+=("$arch"); done
out=$PWD/build-package
mkdir -p "$out"

# The two .exes stripped, with a page for Windows users, the licence and
# the notices of what they link: zipped, and in an installer made with NSIS.
make_windows_packages() {
    local deps build=$out/windows stage=$out/windows/zip/kestrane version setup
    deps=$(scripts/windows-deps.sh | tail -n 1)
    cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake -DKESTRANE_WINDOWS_DEPS="$deps" \
        -DKESTRANE_DESKTOP=OFF -DKESTRANE_TESTS=OFF -DCMAKE_BUILD_TYPE=Release > /dev/null
    cmake --build "$build" -j "$(nproc)" --target kestrane-log kestrane
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
    setup=$out/kestrane-setup-$version.exe
    rm -rf "$out/windows/zip" "$out/kestrane-windows-x86_64.zip" "$setup"
    mkdir -p "$stage"
    for program in kestrane-log kestrane; do
        x86_64-w64-mingw32-strip -o "$stage/$program.exe" "$build/$program.exe"
    done
    # Windows' own editors want CRLF line ends.
    sed 's/$/\r/' packaging/windows/README.txt > "$stage/README.txt"
    sed 's/$/\r/' LICENSE > "$stage/LICENSE.txt"
    # What is linked or compiled into the .exes carries its notices with it, as Debian states them.
    for package in libsqlite3-dev libmuparser-dev libcli11-dev nlohmann-json3-dev mingw-w64-x86-64-dev \
        gcc-mingw-w64-base; do
        printf '==== %s, as linked or compiled into kestrane-log.exe and kestrane.exe\n\n' "$package"
        cat "/usr/share/doc/$package/copyright"
        printf '\n'
    done | sed 's/$/\r/' > "$stage/THIRD-PARTY-NOTICES.txt"
    (cd "$out/windows/zip" && zip -q -r -X "$out/kestrane-windows-x86_64.zip" kestrane)
    echo "package.sh: made $out/kestrane-windows-x86_64.zip ($(stat -c %s "$out/kestrane-windows-x86_64.zip") bytes)"
    rm -rf "$out/windows/setup"
    cp -r "$stage" "$out/windows/setup"
    cp "$build/kestrane.ico" "$out/windows/setup/"
    makensis -V2 -DVERSION="$version" -DSTAGE="$out/windows/setup" -DOUTFILE="$setup" packaging/windows/kestrane.nsi
    echo "package.sh: made $setup ($(stat -c %s "$setup") bytes)"
}

scripts/setup.sh
packages=(help2man dpkg-dev lintian imagemagick appstream desktop-file-utils)
[[ " ${arches[*]} " == *" windows "* ]] && packages+=(zip nsis)
# dpkg-shlibdeps finds the arm64 C++ library of the multiarch package, not
# the cross compiler's copy.
[[ " ${arches[*]} " == *" arm64 "* ]] &&
    packages+=(crossbuild-essential-arm64 libsqlite3-dev:arm64 libmuparser2v5:arm64 libstdc++6:arm64)
source scripts/packages.sh
install_packages package.sh "${packages[@]}"

[[ " ${arches[*]} " == *" windows "* ]] && make_windows_packages
[ ${#debian_arches[@]} -gt 0 ] || exit 0
arches=("${debian_arches[@]}")

configure=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr -DKESTRANE_TESTS=OFF)
# Debian's own hardening: fortified functions, stack protector, full RELRO.
hardened() {
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_HOST_ARCH=$1
    printf '%s\n' "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
        "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)"
}
# The amd64 build also makes the manual pages the arm64 package takes.
needs_amd64=0
[[ " ${arches[*]} " == *" amd64 "* || ! -d "$out/amd64/man" ]] && needs_amd64=1
if [ $needs_amd64 -eq 1 ]; then
    mapfile -t flags < <(hardened amd64)
    cmake -S . -B "$out/amd64" "${configure[@]}" "${flags[@]}" > /dev/null
    cmake --build "$out/amd64" -j "$(nproc)"
fi
made=()
for arch in "${arches[@]}"; do
    build=$out/$arch
    if [ "$arch" = arm64 ]; then
        mapfile -t flags < <(hardened arm64)
        cmake -S . -B "$build" "${configure[@]}" "${flags[@]}" -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
            -DKESTRANE_DESKTOP=OFF -DKESTRANE_MAN_PAGES_FROM="$out/amd64/man" > /dev/null
        cmake --build "$build" -j "$(nproc)"
    fi
    rm -f "$build"/*.deb
    # dpkg-shlibdeps reads the dependencies of the architecture built for.
    (cd "$build" && DEB_HOST_ARCH=$arch cpack > /dev/null)
    for deb in "$build"/*.deb; do
        cp "$deb" "$out/"
        made+=("$out/$(basename "$deb")")
    done
done
echo "== the copyright names what is compiled in"
# Header-only libraries leave no dependency behind: their notices must be in the copyright.
for library in "CLI/:CLI11" "nlohmann/:nlohmann/json"; do
    include=${library%%:*} name=${library#*:}
    if grep -rqE "#include [<\"]$include" core services frontends; then
        grep -q "^Files: $include\*" packaging/copyright && grep -q "^Comment: $name," packaging/copyright ||
            { echo "package.sh: $name is compiled in, and packaging/copyright has no stanza for it" >&2; exit 1; }
    fi
done
echo "== lintian"
lintian --pedantic --fail-on error,warning --tag-display-limit 0 "${made[@]}"
if [ -f "$out/amd64/io.github.kestrane.kestrane.metainfo.xml" ]; then
    echo "== the desktop entry and the AppStream metainfo"
    desktop-file-validate core/res/kestrane.desktop
    appstreamcli validate --no-net --pedantic "$out/amd64/io.github.kestrane.kestrane.metainfo.xml"
fi
printf 'package.sh: made %s\n' "${made[@]}"
