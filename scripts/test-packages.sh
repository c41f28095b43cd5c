#!/usr/bin/env bash
# The amd64 packages installed as a user installs them: into a fresh Debian
# root made by mmdebstrap (apt resolving their dependencies from Debian),
# where the installed programs run, the unit is verified and the manual
# pages are in place. Needs root (it installs mmdebstrap if missing).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/package.sh --arch amd64
if ! command -v mmdebstrap > /dev/null; then
    [ "$(id -u)" -eq 0 ] || { echo "test-packages.sh needs root and mmdebstrap" >&2; exit 1; }
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -q --no-install-recommends mmdebstrap
fi
version=$(dpkg-deb -f build-package/kestrane-log_*_amd64.deb Version)
debs=(build-package/kestrane-log_"$version"_amd64.deb build-package/kestrane_"$version"_amd64.deb)
root=$PWD/build-package/root
rm -rf "$root"
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
# Inside the root, as its root user: what a user of the packages would do.
cat > build-package/check-installed.sh <<'CHECK'
set -eux
kestrane-log --help | grep -q "Exit status: 0 done"
kestrane-log --simulate --duration 3 --no-record --csv /tmp/drive.csv
[ "$(wc -l < /tmp/drive.csv)" -gt 2 ]  # the header and rows
kestrane-sim --help > /dev/null
QT_QPA_PLATFORM=offscreen kestrane --help | grep -q -- --simulate
# One version: every program's, the package's.
version=$(dpkg-query -W -f '${Version}' kestrane-log)
[ "$(kestrane-log --version)" = "kestrane-log ${version%%-*}" ]
[ "$(kestrane-sim --version)" = "kestrane-sim ${version%%-*}" ]
[ "$(QT_QPA_PLATFORM=offscreen kestrane --version)" = "kestrane ${version%%-*}" ]
for page in kestrane kestrane-log kestrane-sim; do
    for section in OPTIONS FILES ENVIRONMENT '"EXIT STATUS"' EXAMPLES; do
        zcat "/usr/share/man/man1/$page.1.gz" | grep -qx "\.SH $section"
    done
done
grep -q "^ExecStart=/usr/bin/kestrane-log " /usr/lib/systemd/system/kestrane-log.service
[ -z "$(systemd-analyze verify /usr/lib/systemd/system/kestrane-log.service 2>&1)" ]
if systemctl is-enabled kestrane-log.service > /dev/null 2>&1; then echo "the unit is enabled"; exit 1; fi
test -f /usr/lib/udev/rules.d/90-kestrane.rules
# Every page the manual page and the black box's page name is installed.
for page in BLACK-BOX.md RECORDING.md; do test -f /usr/share/doc/kestrane-log/$page; done
zcat /usr/share/man/man1/kestrane-log.1.gz | grep -q '/var/lib/kestrane/sessions.sqlite'
# The adapter asks for the unit, which starts only once enabled.
grep -q 'ENV{SYSTEMD_WANTS}+="kestrane-log.service"' /usr/lib/udev/rules.d/90-kestrane.rules
grep -qx 'ConditionPathExists=/etc/systemd/system/multi-user.target.wants/kestrane-log.service' \
    /usr/lib/systemd/system/kestrane-log.service
# The desktop's icon at the sizes desktops look for, and its software-centre entry.
for size in 32x32 48x48 64x64 128x128 256x256; do test -f /usr/share/icons/hicolor/$size/apps/kestrane.png; done
test -f /usr/share/icons/hicolor/scalable/apps/kestrane.svg
test -f /usr/share/metainfo/io.github.kestrane.kestrane.metainfo.xml
# Enabled by hand, with an archive made, then purged: no link of the unit
# left behind, the archive kept.
systemctl enable kestrane-log.service
test -L /etc/systemd/system/multi-user.target.wants/kestrane-log.service
mkdir -p /var/lib/private/kestrane
echo archive > /var/lib/private/kestrane/sessions.sqlite
DEBIAN_FRONTEND=noninteractive apt-get purge -y -q kestrane kestrane-log > /dev/null
[ -z "$(find /etc/systemd/system -name kestrane-log.service)" ]
test -f /var/lib/private/kestrane/sessions.sqlite
echo "installed packages: checked"
CHECK
mmdebstrap --variant=apt --include=systemd "$suite" "$root" \
    --customize-hook="copy-in ${debs[*]} build-package/check-installed.sh /tmp" \
    --customize-hook='chroot "$1" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends /tmp/'"$(basename "${debs[0]}") /tmp/$(basename "${debs[1]}")" \
    --customize-hook='chroot "$1" sh /tmp/check-installed.sh'
rm -rf "$root"
echo "packages: installed and checked in a fresh $suite root"

# The software-centre entry as the next Debian release's tools read it too:
# its validator is stricter (a homepage, <developer> for <developer_name>).
newer=trixie
if [ "$suite" != "$newer" ]; then
    metainfo=build-package/amd64/io.github.kestrane.kestrane.metainfo.xml
    mmdebstrap --variant=apt --include=appstream "$newer" "$root" \
        --customize-hook="copy-in $metainfo /tmp" \
        --customize-hook='chroot "$1" appstreamcli validate --no-net --pedantic /tmp/'"$(basename "$metainfo")"
    rm -rf "$root"
    echo "packages: the metainfo validated by $newer's appstreamcli"
fi
