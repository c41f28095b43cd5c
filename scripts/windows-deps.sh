#!/usr/bin/env bash
# Builds the libraries the Windows build links that Debian ships only for
# Linux: SQLite (its amalgamation, made from Debian's source package) and
# muParser, from the source packages of the very versions the Linux build
# uses, GoogleTest from /usr/src/googletest, and the header-only CLI11 and
# nlohmann-json as Debian installs them (away from the host's /usr/include,
# whose C headers are not the target's). They go into a prefix
# outside the repository, kept between runs; its path is the last line
# printed. Nothing of their source enters the repository.
#   scripts/windows-deps.sh        (as root it first installs what it needs)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++-mingw-w64-x86-64-posix dpkg-dev tcl make cmake libsqlite3-dev libmuparser-dev googletest libcli11-dev
          nlohmann-json3-dev)
source scripts/packages.sh
install_packages windows-deps.sh "${packages[@]}" >&2

# The source package and version behind an installed binary package.
source_of() { dpkg-query -W -f='${source:Package}=${source:Version}\n' "$1" | head -1; }
sqlite=$(source_of libsqlite3-dev)
muparser=$(source_of libmuparser-dev)
gtest=$(dpkg-query -W -f='${Version}\n' googletest | head -1)
headers=$(dpkg-query -W -f='${Version}\n' libcli11-dev nlohmann-json3-dev | tr '\n' '_')
cache=${KESTRANE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrane}/windows
prefix=$cache/prefix-${sqlite//[=:~+]/_}-${muparser//[=:~+]/_}-gtest_${gtest//[:~+]/_}-headers_${headers//[:~+]/_}
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi
rm -rf "$prefix"
mkdir -p "$prefix"
work=$cache/work
rm -rf "$work"
mkdir -p "$work"

# A private apt configuration: deb-src lines for the mirror and suites the
# system's own lists name, and lists of their own, so the system's apt is
# left as it was.
apt_dir=$cache/apt
mkdir -p "$apt_dir/lists/partial"
{
    grep -h '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | sed 's/^deb /deb-src /' || true
    for sources in /etc/apt/sources.list.d/*.sources; do
        [ -f "$sources" ] || continue
        awk '/^URIs:/{uri=$2} /^Suites:/{for (i = 2; i <= NF; i++) suites[n++]=$i}
             /^Components:/{c=""; for (i = 2; i <= NF; i++) c=c " " $i}
             /^$/{for (i = 0; i < n; i++) print "deb-src " uri " " suites[i] c; n=0}
             END{for (i = 0; i < n; i++) print "deb-src " uri " " suites[i] c}' "$sources"
    done
} | grep -v 'packages.cloud.google.com' > "$apt_dir/sources.list"
apt_private=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
             -o Dir::State::Lists="$apt_dir/lists" -o APT::Sandbox::User=root)
apt-get "${apt_private[@]}" update -q >&2
(cd "$work" && apt-get "${apt_private[@]}" source -q "$sqlite" "$muparser" >&2)

cross=(-DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER=x86_64-w64-mingw32-gcc-posix
       -DCMAKE_CXX_COMPILER=x86_64-w64-mingw32-g++-posix -DCMAKE_BUILD_TYPE=Release
       -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF)

echo "== SQLite ${sqlite#*=}" >&2
sqlite_source=$(find "$work" -maxdepth 1 -type d -name 'sqlite3-*' | head -1)
(cd "$sqlite_source" && ./configure > /dev/null && make sqlite3.c > /dev/null)
mkdir -p "$prefix/include" "$prefix/lib"
x86_64-w64-mingw32-gcc-posix -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DQS=0 \
    -c "$sqlite_source/sqlite3.c" -o "$work/sqlite3.o"
x86_64-w64-mingw32-ar rcs "$prefix/lib/libsqlite3.a" "$work/sqlite3.o"
cp "$sqlite_source/sqlite3.h" "$sqlite_source/sqlite3ext.h" "$prefix/include/"

echo "== muParser ${muparser#*=}" >&2
muparser_source=$(find "$work" -maxdepth 1 -type d -name 'muparser-*' | head -1)
cmake -S "$muparser_source" -B "$work/muparser-build" "${cross[@]}" -DENABLE_OPENMP=OFF -DENABLE_SAMPLES=OFF \
    -DENABLE_WIDE_CHAR=OFF > /dev/null
cmake --build "$work/muparser-build" -j "$(nproc)" > /dev/null
cmake --install "$work/muparser-build" > /dev/null

echo "== GoogleTest $gtest" >&2
cmake -S /usr/src/googletest -B "$work/gtest-build" "${cross[@]}" -Dgtest_disable_pthreads=OFF > /dev/null
cmake --build "$work/gtest-build" -j "$(nproc)" > /dev/null
cmake --install "$work/gtest-build" > /dev/null

echo "== CLI11 and nlohmann-json" >&2
mkdir -p "$prefix/share/cmake"
cp -r /usr/include/CLI /usr/include/nlohmann "$prefix/include/"
cp -r /usr/share/cmake/CLI11 /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"

rm -rf "$work"
touch "$prefix/.complete"
echo "$prefix"
