#!/usr/bin/env bash
# kestrane-log and the desktop kestrane for Windows, cross-built with
# mingw-w64 and tested under wine:
# the unit tests (the desktop's windows among them), then kestrane-log.exe
# as a user runs it against the Linux kestrane-sim on pseudo-terminals
# bound as COM ports (a session with its logs, a clear and a custom frame,
# an unplugged adapter with --reconnect, a port bound by name), a recording
# replayed by the .exe with its CSV compared to the Linux build's, its live
# page read from Linux, and Ctrl+C; then the desktop driven by its keys on
# a display of its own, and the zip and the installer.
# Installs, as root, the cross compiler, wine and what the libraries'
# sources need (scripts/windows-deps.sh).
#   scripts/test-windows.sh        (KEEP_WORK=1 keeps its work folder)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
scripts/setup.sh
packages=(wine64 wine curl unzip bc xvfb openbox xdotool imagemagick)
source scripts/packages.sh
install_packages test-windows.sh "${packages[@]}"
deps=$(scripts/windows-deps.sh | tail -n 1)

echo "== building: the Linux kestrane-sim and kestrane-log, then kestrane-log.exe and the unit tests"
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j "$(nproc)" --target kestrane-sim kestrane-log
windows=$PWD/build-windows
cmake -S . -B "$windows" -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake -DKESTRANE_WINDOWS_DEPS="$deps" \
    -DKESTRANE_DESKTOP=OFF -DKESTRANE_TESTS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$windows" -j "$(nproc)" --target kestrane-log kestrane unit_tests
sim_tool=$PWD/build/kestrane-sim
linux_log=$PWD/build/kestrane-log
exe=$windows/kestrane-log.exe

work=$(mktemp -d)
sims=()
cleanup() {
    for pid in "${sims[@]}"; do kill "$pid" 2> /dev/null || true; done
    kill "${wm:-}" "${xvfb:-}" 2> /dev/null || true
    WINEPREFIX=$work/prefix wineserver -k 2> /dev/null || true
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A prefix of the test's own. A new prefix binds COM1 to /dev/ttyS0, here
# the kernel's console: COM1..COM4 (and COM7, to bind by name) are bound to
# links in the work folder, each made by the kestrane-sim serving it
# (--link) or left missing. The server runs apart, so that what it says
# stays out of the program's standard error.
# winemenubuilder is off: wine writes no menu entries or file types into the real home.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
ports=$work/ports
mkdir -p "$ports"
wineboot --init > "$work/wineboot.log" 2>&1
for n in 1 2 3 4 7; do
    wine reg add 'HKLM\Software\Wine\Ports' /v "COM$n" /d "$ports/com$n" /f > /dev/null 2>&1
done
# COM7 is a USB adapter as Device Manager lists one (its name, its ids).
adapter='HKLM\System\CurrentControlSet\Enum\USB\VID_0403&PID_6001\A1B2C3'
wine reg add "$adapter" /v ClassGUID /d '{4d36e978-e325-11ce-bfc1-08002be10318}' /f > /dev/null 2>&1
wine reg add "$adapter" /v FriendlyName /d 'USB Serial Port (COM7)' /f > /dev/null 2>&1
wine reg add "$adapter" /v HardwareID /t REG_MULTI_SZ /d 'USB\VID_0403&PID_6001' /f > /dev/null 2>&1
wine reg add "$adapter\Device Parameters" /v PortName /d COM7 /f > /dev/null 2>&1
# An X display of the test's own, with a small window manager: the desktop's
# windows (its unit tests and its session below) show on it. Wine's server
# starts anew with it; the prefix is made before it, the order under which
# the desktop's keyboard steps ran reliably (a prefix made on the display
# lost the frame's window part-way in two runs of three).
display=:$((150 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 100); do xdotool getdisplaygeometry > /dev/null 2>&1 && break; sleep 0.1; done
openbox > /dev/null 2>&1 &
wm=$!

wineserver -k
wineserver -p -f > "$work/wineserver.log" 2>&1 &
wineboot > /dev/null 2>&1  # the port links are made as wine starts
for n in 1 2 3 4 7; do
    [ "$(readlink "$WINEPREFIX/dosdevices/com$n")" = "$ports/com$n" ] || fail "COM$n is not bound to $ports/com$n"
done

echo "== unit tests under wine"
start=$(date +%s.%N)
wine "$windows/tests/unit_tests.exe" --gtest_brief=1 2>&1 | grep -v '^Running main' || fail "the unit tests under wine"
echo "unit tests under wine: $(echo "$(date +%s.%N) - $start" | bc) s"

# A kestrane-sim serving COMn's link; its pid joins the ones stopped at the exit.
serve_sim() {
    local link=$ports/com$1
    shift
    rm -f "$link"
    "$sim_tool" --link "$link" "$@" > /dev/null &
    sims+=($!)
    for _ in $(seq 50); do [ -L "$link" ] && return; sleep 0.1; done
    fail "kestrane-sim made no $link"
}
cycles_per_second() { sed -n 's/^kestrane-log: link: cycles per second \([0-9.]*\),.*/\1/p' "$1" | tail -n 1; }

echo "== a session: the Linux build, then the .exe, on the same simulator for 14 s each"
serve_sim 3 --duration 60
"$linux_log" --port "COM3=$ports/com3" --com 3 --duration 14 --no-record --clear-dtcs --custom f4,0,1,3 \
    2> "$work/linux-err.txt" > /dev/null ||
    fail "the Linux run: $(cat "$work/linux-err.txt")"
cd "$work"
wine "$exe" --com 3 --duration 14 --panel --run-log r.txt --comm-log c.txt --clear-dtcs --custom f4,0,1,3 \
    --record session.sqlite > out.txt 2> err.txt || fail "the .exe's session exit code $? ($(cat err.txt))"
head -n 2 r.txt | grep -q '^Run beginning on ../../.. at ..:..:..'$'\r''$' || fail "run log header"
grep -q '^XMIT: ..:..:..: F4,57,1,0,B4,'$'\r''$' c.txt || fail "comm log sent frames"
grep -q "^XMIT: ..:..:..: F4,57,1,3," c.txt || fail "the custom frame (mode 1, message 3) is not in the comm log"
grep -q '^RCV: ..:..:..: F4,92, 1,' c.txt || fail "comm log received frames"
grep -q '^VIN: 1G1KS2E56RK100042 KESTRANE SIM 1.0;$' out.txt || fail "panel on standard output"
grep -q 'read real clear DTCs 1' err.txt || fail "the codes were not cleared: $(cat err.txt)"
! grep -q $'\r' out.txt err.txt || fail "standard output or error carries CR bytes"
grep -q '^kestrane-log: link: failed checks: none$' err.txt || fail "failed checks on a clean line: $(cat err.txt)"
linux_rate=$(cycles_per_second "$work/linux-err.txt")
windows_rate=$(cycles_per_second err.txt)
echo "cycles per second: Linux $linux_rate, Windows under wine $windows_rate"
[ "$(echo "$windows_rate >= 0.95 * $linux_rate" | bc)" -eq 1 ] ||
    fail "the .exe made $windows_rate cycles per second, under 95 % of Linux's $linux_rate"

echo "== the recording, replayed by the .exe and by the Linux build"
wine "$exe" --replay session.sqlite --fast --csv windows.csv > /dev/null 2> replay-err.txt ||
    fail "the .exe's replay: $(cat replay-err.txt)"
"$linux_log" --replay session.sqlite --fast --csv linux.csv > /dev/null 2>&1 || fail "the Linux replay"
[ "$(wc -l < windows.csv)" -gt 20 ] || fail "the replay's CSV has only $(wc -l < windows.csv) lines"
cmp windows.csv linux.csv || fail "the .exe's CSV of the replay differs from the Linux build's"

echo "== the adapter unplugged for 3 s, on COM1 bound by name to COM7, with --reconnect; the default archive"
serve_sim 7 --duration 40 --hangup-at 5 --hangup-for 3
wine "$exe" --port COM1=COM7 --duration 16 --reconnect > unplug-out.txt 2> unplug-err.txt ||
    fail "the unplugged run ended with $? ($(cat unplug-err.txt))"
grep -q 'devices lost 1' unplug-err.txt && grep -q 'reconnects 1' unplug-err.txt ||
    fail "the .exe did not come back: $(cat unplug-err.txt)"
grep -q '^Comm err: <CE-back>' unplug-out.txt || fail "no CE-back on the Comm err pane"
archive=$(find "$WINEPREFIX/drive_c/users" -path '*/AppData/Local/Kestrane/sessions.sqlite' | head -n 1)
[ -n "$archive" ] || fail "no archive under %LOCALAPPDATA%\\Kestrane"
wine "$exe" --sessions 2> /dev/null | grep -q 'VIN: 1G1KS2E56RK100042' || fail "--sessions lists no session"

# Wine opens a bound port whose link is missing and fails it later, so
# the port that is not there is one the prefix does not bind.
echo "== a port with nothing behind it, and a bad binding"
status=0
wine "$exe" --port COM4=COM30 --com 4 --duration 2 --no-record > /dev/null 2> missing-err.txt || status=$?
[ $status -eq 1 ] || fail "a missing COM30 ended with $status, not 1"
grep -q '^kestrane-log: COM30: no such port. The ports here: COM1, ' missing-err.txt ||
    fail "no reason for the failed connect: $(cat missing-err.txt)"
status=0
wine "$exe" --port COM9=COM1 > /dev/null 2>&1 || status=$?
[ $status -eq 2 ] || fail "a binding of COM9 ended with $status, not 2 (bad options)"

echo "== paths outside the ANSI code page: a recording, an export and a comm log in a folder named so"
# Ł has no place in Windows-1252, ü has: both must come through argv and reach the files and SQLite.
unicode=$work/Łódź-ü
mkdir -p "$unicode"
unicode_windows="Z:${unicode//\//\\}"
LC_ALL=C.UTF-8 wine "$exe" --simulate --duration 3 --record "$unicode_windows\\s.sqlite" --csv "$unicode_windows\\d.csv" \
    --comm-log "$unicode_windows\\c.txt" > /dev/null 2> unicode-err.txt || fail "the run into $unicode: $(tail -n 2 unicode-err.txt)"
for file in s.sqlite d.csv c.txt; do [ -s "$unicode/$file" ] || fail "no $file in $unicode: $(ls "$work")"; done
LC_ALL=C.UTF-8 wine "$exe" --sessions "$unicode_windows\\s.sqlite" 2> /dev/null | grep -q '^    1 ' ||
    fail "the archive in $unicode lists no session"

echo "== the live page of --simulate, read from Linux, and the run ended with Ctrl+C (wine's SIGINT)"
wine "$exe" --simulate --serve 0 --record served.sqlite > /dev/null 2> serve-err.txt &
serving=$!
url=""
for _ in $(seq 100); do
    url=$(sed -n 's/^kestrane-log: serving the live page at \(http:[^ ]*\).*/\1/p' serve-err.txt)
    [ -n "$url" ] && break
    sleep 0.1
done
[ -n "$url" ] || fail "the .exe did not say where it serves: $(cat serve-err.txt)"
curl -sf "$url" | grep -q '<script src="app.js"' || fail "the page at $url"
curl -sf -m 4 "${url}feed" > feed.txt || true
grep -q '^data: {' feed.txt || fail "the feed sent no message: $(head -c 300 feed.txt)"
grep -q '"cells"' feed.txt || fail "the feed's messages have no cell table"
kill -INT $serving
status=0
wait $serving || status=$?
[ $status -eq 0 ] || fail "the run stopped by Ctrl+C ended with $status"
grep -q '^kestrane-log: link: connected ' serve-err.txt || fail "no link summary after Ctrl+C: $(cat serve-err.txt)"
wine "$exe" --sessions served.sqlite 2> /dev/null | grep -q '^    1 ' || fail "the run ended by Ctrl+C left no session"
echo "== kestrane.exe, the desktop, on an X display of its own, against the Linux kestrane-sim"
# Driven by the keyboard and the mouse as a user drives it. First a connect
# to a port with nothing behind it: the box says why. Then, against the
# simulator on COM3: Alt+L opens the comm log in the system's own save
# dialog, Alt+C connects, the window is resized and a splitter bar dragged,
# Display Comm Data is switched on, Settings chooses COM7, Link Statistics
# shows and Escape closes it, Alt+D disconnects; the session is then in the
# archive and plays again from Datalog > Open Recording, with the replay's
# keys and slider, and Datalog > View in Browser serves the page and opens
# "the browser" (a script that keeps the address, as wine's browser setting
# names it), which Linux reads with curl. Last, the program started again
# connects to COM7, the port it kept, and comes back by itself after the
# simulator hangs up. The program tells a debugger (KESTRANE_DEBUG) what its
# boxes, panes and status bar say, and each pane whether it shows what a
# fresh paint shows. Screenshots go to build-windows/screenshots.
shots=$windows/screenshots
rm -rf "$shots"
mkdir -p "$shots"
printf '#!/bin/sh\necho "$1" >> %s/browser-url.txt\n' "$work" > "$work/browser.sh"
chmod +x "$work/browser.sh"
wine reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d "$work/browser.sh" /f > /dev/null 2>&1
# The desktop with the debugger's words kept in $1; its pid in $desktop.
start_desktop() {
    local said=$1
    shift
    KESTRANE_DEBUG=1 WINEDEBUG=err+all,+debugstr wine "$windows/kestrane.exe" "$@" > /dev/null 2> "$said" &
    desktop=$!
    told_from=0
}
# The window of that title, once it shows; fails after 60 s.
window_named() {
    local found=""
    for _ in $(seq 600); do
        found=$(xdotool search --onlyvisible --name "$1" 2> /dev/null | head -n 1)
        [ -n "$found" ] && { echo "$found"; return 0; }
        sleep 0.1
    done
    return 1
}
# Keys, or text, to the window of that title, put in front first as a user's
# typing goes to the window in front. The window is found anew each time,
# and once more if it went meanwhile: wine may make a window's X window again.
to_window() {
    local title=$1 how=$2 target
    shift 2
    for _ in 1 2; do
        target=$(window_named "$title") || fail "no window '$title' to type to ($(tail -n 5 "$said"))"
        xdotool windowactivate --sync "$target" > /dev/null 2>&1 || true
        xdotool "$how" --window "$target" "$@" 2> /dev/null && return 0
        sleep 0.5
    done
    fail "the window '$title' took no $how"
}
# A key that closes a dialog, typed as the keyboard types it (to the window
# in front), then sent to the dialog's window if it is still there. The
# dialog may be gone before xdotool lets go of the key, which it reports as
# a failure: the dialog's going is what counts.
close_with() {
    local title=$1 key=$2 target
    for how in typed sent; do
        target=$(window_named "$title") || fail "no window '$title' to close"
        xdotool windowactivate --sync "$target" > /dev/null 2>&1 || true
        if [ $how = typed ]; then xdotool key "$key" 2> /dev/null || true; else xdotool key --window "$target" "$key" 2> /dev/null || true; fi
        for _ in $(seq 50); do
            xdotool search --onlyvisible --name "$title" > /dev/null 2>&1 || return 0
            sleep 0.1
        done
    done
    fail "$key did not close the window '$title'"
}
# Until the debugger has been told a line matching the pattern, after the
# line the last call found; fails after 30 s.
told_from=0
told() {
    local at
    for _ in $(seq 300); do
        at=$(tail -n "+$((told_from + 1))" "$said" 2> /dev/null | grep -n -m 1 "debugstr:OutputDebugStringA \"$1" |
            cut -d: -f1 || true)
        [ -n "$at" ] && { told_from=$((told_from + at)); return 0; }
        sleep 0.1
    done
    fail "the desktop never said '$1' ($(grep -o 'OutputDebugStringA "[^"]*' "$said" | grep -v 'view painted' | tail -n 5))"
}
frame='^Kestrane - '
# An accelerator leaves no menu active: the next key goes to the window.
command_key() { to_window "$frame" key "$1"; }
# An item of the Datalog menu, by its mnemonic.
datalog_item() { to_window "$frame" key alt+a; sleep 0.5; to_window "$frame" key "$1"; }
# Each pane's check against a fresh paint, from a moment on: none differs,
# and every pane was checked since.
panes_as_painted_afresh() {
    local step=$1 from
    from=$(wc -l < "$said")
    sleep 7  # three checks of every pane, two under load
    tail -n "+$from" "$said" | grep -o 'pane check: [^"]*' > "$work/checks.txt" || true
    ! grep -q 'differs' "$work/checks.txt" || fail "$step: $(grep -m 3 'differs' "$work/checks.txt")"
    for pane in 'DTC Code: ' 'Comm err: ' 'XMIT: ' 'RCVD: '; do
        grep -q "pane check: ${pane}as painted afresh" "$work/checks.txt" || fail "$step: the $pane pane was never checked"
    done
}

said=$work/desktop-failed-err.txt
start_desktop "$said" --port COM1=COM30 --no-record
command_key alt+c
told 'box: TTY application: Connection failed!\\n\\nCOM30: no such port. The ports here: COM1, .*COM7 (USB Serial Port)'
window_named '^TTY application$' > /dev/null || fail "the failed connect showed no box"
sleep 0.5
import -window root "$shots/windows-connect-failed.png"
close_with '^TTY application$' Return
sleep 0.5
[ "$(grep -o 'OutputDebugStringA "status: [^"]*' "$said" | tail -n 1)" = 'OutputDebugStringA "status: Ready\n' ] ||
    fail "after the failed connect the status bar says: $(grep -o 'status: [^"]*' "$said" | tail -n 1)"
kill $desktop

serve_sim 3 --duration 180
sim_desktop=${sims[-1]}
said=$work/desktop-err.txt
start_desktop "$said" --port COM1=COM3 --record desktop.sqlite
window_named "$frame" > /dev/null || fail "kestrane.exe showed no window"
to_window "$frame" key alt+l
to_window '^Save As$' type --delay 20 "Z:${work//\//\\}\\desktop-c.txt"
close_with '^Save As$' Return
command_key alt+c
for _ in $(seq 300); do grep -q 'rcvd result6' desktop-c.txt 2> /dev/null && break; sleep 0.1; done
grep -q 'rcvd result6' desktop-c.txt || fail "the desktop wrote no cycle to its comm log"
# The archive's writer commits once a second.
for _ in $(seq 50); do
    "$linux_log" --sessions desktop.sqlite 2> /dev/null | grep -q '(recording)' && break
    sleep 0.1
done
"$linux_log" --sessions desktop.sqlite 2> /dev/null | grep -q '(recording)' ||
    fail "the session the desktop records does not read as recording on Linux: $("$linux_log" --sessions desktop.sqlite 2>&1)"
told 'pane line: DTC Code: '
sleep 8  # a panel painted from the data, and seconds of cycles for the figures
import -window root "$shots/windows-live.png"
panes_as_painted_afresh "connected"
# Wine's own libraries are mapped into the process: its private memory
# (RssAnon) is the program's heap and wine's, its peak (VmHWM) all of it.
peak_kb=$(sed -n 's/^VmHWM:\s*\([0-9]*\) kB/\1/p' "/proc/$desktop/status")
private_kb=$(sed -n 's/^RssAnon:\s*\([0-9]*\) kB/\1/p' "/proc/$desktop/status")

# Resized, then the bar under the view dragged up by 100 pixels: the panes
# show their newest lines, and paint as a fresh paint does.
window=$(window_named "$frame")
xdotool windowsize --sync "$window" 900 560 2> /dev/null || xdotool windowsize "$window" 900 560
sleep 1
panes_as_painted_afresh "resized"
# The frame tells where its bars are on the screen each time it lays them out.
bar=$(grep -o 'OutputDebugStringA "splitter bar 0 at [0-9]*,[0-9]*' "$said" | tail -n 1 | grep -o '[0-9]*,[0-9]*$' || true)
[ -n "$bar" ] || fail "the frame never said where its bars are"
xdotool mousemove "${bar%,*}" "${bar#*,}" sleep 0.3 mousedown 1 sleep 0.3 mousemove "${bar%,*}" $((${bar#*,} - 100)) \
    sleep 0.3 mouseup 1
told 'splitter bar 0 at '"${bar%,*},$((${bar#*,} - 100))"
import -window root "$shots/windows-resized.png"
panes_as_painted_afresh "the splitter dragged"

# Settings: the port list's last port (COM7, past the four), and Display Comm Data on.
command_key alt+s
window_named '^TTY Settings...$' > /dev/null || fail "Alt+S showed no settings dialog"
to_window '^TTY Settings...$' key Tab Tab End F4
sleep 0.5
import -window root "$shots/windows-settings.png"  # the port list open
to_window '^TTY Settings...$' key F4 Tab space
close_with '^TTY Settings...$' Return
wine reg query 'HKCU\Software\Kestrane' /v Port 2> /dev/null | grep -q 'REG_DWORD\s*0x7' ||
    fail "the port chosen is not kept: $(wine reg query 'HKCU\Software\Kestrane' 2>&1 | tr -d '\r')"
told 'pane line: XMIT: '
# Taller again: the rows below the DTC pane have their height back.
xdotool windowsize --sync "$window" 900 760 2> /dev/null || xdotool windowsize "$window" 900 760
sleep 3
import -window root "$shots/windows-comm-data.png"
panes_as_painted_afresh "Display Comm Data on"

datalog_item l
window_named '^Link Statistics$' > /dev/null || fail "Link Statistics showed no window"
sleep 1
import -window root "$shots/windows-link-statistics.png"
close_with '^Link Statistics$' Escape

command_key alt+d
for _ in $(seq 100); do
    "$linux_log" --sessions desktop.sqlite 2> /dev/null | grep -q '(recording)' || break
    sleep 0.1
done
"$linux_log" --sessions desktop.sqlite > desktop-sessions.txt 2>&1
grep -q 'VIN: 1G1KS2E56RK100042' desktop-sessions.txt || fail "the desktop's session is not in its archive: $(cat desktop-sessions.txt)"
! grep -q '(recording)' desktop-sessions.txt || fail "Alt+D left the session recording: $(cat desktop-sessions.txt)"
grep -q '^XMIT: ..:..:..: F4,57,1,0,B4,'$'\r''$' desktop-c.txt || fail "the desktop's comm log has no request"
kill "$sim_desktop"  # from here on, every cycle is the recording's

# The figures: cycles a second from the recorded session's cycles and
# length, paints of the view a cycle, and the peak memory.
"$linux_log" --replay desktop.sqlite --fast --csv desktop.csv > /dev/null 2>&1 || fail "the desktop's session does not replay"
desktop_rate=$(awk -F, 'NR == 2 { first = $1 } NR > 1 { last = $1; n++ } END { if (n > 1) printf "%.2f", (n - 1) / (last - first) }' desktop.csv)
cycles=$(($(wc -l < desktop.csv) - 1))
paints=$(grep -c 'debugstr:OutputDebugStringA "view painted' "$said" || true)
echo "the desktop: cycles per second $desktop_rate (the Linux kestrane-log's $linux_rate), $cycles cycles, $paints paints of the view ($(echo "scale=2; $paints / $cycles" | bc) a cycle), peak memory $((peak_kb / 1024)) MB, private $((private_kb / 1024)) MB"

# The recording played: at 1x and playing, then faster, paused, and on ten
# seconds by the slider's trough; the page says it serves a paused replay.
datalog_item o
window_named '^Open Recording$' > /dev/null || fail "Open Recording showed no session chooser"
import -window root "$shots/windows-open-recording.png"
close_with '^Open Recording$' Return
told 'status: Replaying session 1, 0:0. of [0-9:]*   1x'
command_key ctrl+shift+f
told 'status: Replaying session 1, 0:0. of [0-9:]*   2x'
command_key ctrl+p
told 'status: Replaying session 1, [0-9:]* of [0-9:]*   2x, paused'
slider=$(grep -o 'OutputDebugStringA "replay slider at [0-9]*,[0-9]*' "$said" | tail -n 1 | grep -o '[0-9]*,[0-9]*$' || true)
[ -n "$slider" ] || fail "the replay showed no slider"
xdotool mousemove "${slider%,*}" "${slider#*,}" click 1
told 'status: Replaying session 1, 0:1[0-9] of [0-9:]*   2x, paused'
command_key ctrl+p
told 'status: Replaying session 1, [0-9:]* of [0-9:]*   2x\\n'
# At 16x to the end; then Previous Event goes to the last marker (a code's
# change some seconds in), not to the start.
for _ in 1 2 3; do command_key ctrl+shift+f; done
told 'status: Replaying session 1, [0-9:]* of [0-9:]* (ended)   16x'
command_key ctrl+b
told 'status: Replaying session 1, 0:\(0[1-9]\|[1-3][0-9]\) of [0-9:]*   16x'
command_key ctrl+p
told 'status: Replaying session 1, [0-9:]* of [0-9:]*   16x, paused'
datalog_item b
for _ in $(seq 100); do [ -s browser-url.txt ] && break; sleep 0.1; done
url=$(head -n 1 browser-url.txt 2> /dev/null)
[[ "$url" == http://127.0.0.1:*/ ]] || fail "View in Browser opened no page (the browser was given '$url')"
curl -sf "$url" | grep -q '<script src="app.js"' || fail "the desktop's page at $url"
curl -sf -m 3 "${url}feed" > desktop-feed.txt || true
grep -q '^data: {"cells".*"source":"replay"' desktop-feed.txt || fail "the replayed cycles do not say they are a replay"
grep -q '^data: {"source":"replay, paused"}' desktop-feed.txt ||
    fail "the page is not told it serves a paused replay: $(grep -o '"source":"[^"]*"' desktop-feed.txt | sort | uniq -c)"
sleep 1
import -window root "$shots/windows-replay.png"
# Ended as a program is ended from outside.
kill $desktop
for _ in $(seq 200); do kill -0 $desktop 2> /dev/null || break; sleep 0.1; done
! kill -0 $desktop 2> /dev/null || fail "kestrane.exe did not end"

# Started again, it connects to the port it kept; the simulator there hangs
# up for 3 s, and with Reconnect When Lost on (as it is at first) polling
# comes back by itself.
serve_sim 7 --duration 60 --hangup-at 8 --hangup-for 3
said=$work/desktop-kept-err.txt
start_desktop "$said" --record kept.sqlite
window_named "$frame" > /dev/null || fail "kestrane.exe showed no window the second time"
command_key alt+c
told 'pane line: Comm err: <CE-back>'
sleep 9  # cycles well past the hang-up
command_key alt+d
for _ in $(seq 100); do
    "$linux_log" --sessions kept.sqlite 2> /dev/null | grep -q '(recording)' || break
    sleep 0.1
done
"$linux_log" --replay kept.sqlite --fast --csv kept.csv > /dev/null 2>&1 || fail "the session on the kept port does not replay"
span=$(awk -F, 'NR == 2 { first = $1 } NR > 1 { last = $1 } END { printf "%d", last - first }' kept.csv)
[ "$span" -ge 10 ] || fail "polling on COM7 did not come back after the hang-up: cycles over $span s"
kill $desktop
for _ in $(seq 200); do kill -0 $desktop 2> /dev/null || break; sleep 0.1; done

echo "== kestrane-log.exe started by a double click: a console of its own says how to start, until a key"
# wine's start makes the program a console of its own, as Explorer does.
wine start /wait /unix "$exe" > /dev/null 2>&1 &
clicked=$!
window_named 'kestrane-log\.exe$' > /dev/null || fail "a double-clicked kestrane-log.exe showed no console"
sleep 1  # its text painted
import -window "$(window_named 'kestrane-log\.exe$')" "$shots/windows-double-click.png"
kill -0 $clicked 2> /dev/null || fail "the double-clicked kestrane-log.exe did not wait for a key"
close_with 'kestrane-log\.exe$' space
status=0
wait $clicked || status=$?
[ $status -eq 0 ] || fail "the double-clicked kestrane-log.exe ended with $status"

echo "== every example of README.txt, as cmd runs it (live runs ended after 3 s), on kestrane-sim at COM3"
readme_dir=$work/readme
mkdir -p "$readme_dir"
cp "$exe" "$readme_dir/"
serve_sim 3 --duration 120
examples=0
while IFS= read -r example; do
    case "$example" in
        *--simulate* | *--port*) example="$example --duration 3" ;;
    esac
    # In a batch file, as typed at a prompt: wine would escape the line's quotes, given on its own command line.
    printf '@%s\r\n' "$example" > "$readme_dir/example.bat"
    (cd "$readme_dir" && wine cmd /c example.bat > example-out.txt 2> example-err.txt) ||
        fail "README.txt's '$example' ended with $?: $(tail -n 3 "$readme_dir/example-err.txt")"
    examples=$((examples + 1))
done < <(sed -n 's/^    \(kestrane-log\.exe .*\)$/\1/p' "$repo/packaging/windows/README.txt")
[ $examples -ge 6 ] || fail "README.txt has only $examples examples of kestrane-log.exe"
[ -s "$readme_dir/drive.csv" ] || fail "README.txt's export wrote no drive.csv"
echo "README.txt: $examples examples of kestrane-log.exe ran"

echo "== the zip and the installer: both programs, needing only Windows' own DLLs"
cd "$repo"
scripts/package.sh --arch windows
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-package/windows/CMakeCache.txt)
unzip -q build-package/kestrane-windows-x86_64.zip -d "$work/unzipped"
zipped=$work/unzipped/kestrane
[ "$(ls "$zipped")" = "$(printf 'LICENSE.txt\nREADME.txt\nTHIRD-PARTY-NOTICES.txt\nkestrane-log.exe\nkestrane.exe')" ] || fail "the zip holds: $(ls "$zipped")"
for program in kestrane-log kestrane; do
    imports=$(x86_64-w64-mingw32-objdump -p "$zipped/$program.exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort)
    for dll in $imports; do
        case "$dll" in
            kernel32.dll | advapi32.dll | msvcrt.dll | ws2_32.dll | winmm.dll | user32.dll | gdi32.dll | comctl32.dll | \
                comdlg32.dll | shell32.dll | iphlpapi.dll | setupapi.dll | api-ms-win-*) ;;
            *) fail "$program.exe needs $dll beside it" ;;
        esac
    done
    # The version information Explorer shows, in the resource's UTF-16.
    x86_64-w64-mingw32-strings -n 3 -el "$zipped/$program.exe" | grep -qx "$program.exe" || fail "$program.exe has no version information"
    x86_64-w64-mingw32-strings -n 3 -el "$zipped/$program.exe" | grep -qx "$version" || fail "$program.exe's version information is not $version"
done
wine "$zipped/kestrane-log.exe" --help 2> /dev/null | grep -q 'M on the console puts a marker' ||
    fail "the zipped .exe's --help"
# Every library linked into the programs, and every one compiled in from
# its headers, is named in the notices; what Windows has is not.
notices=$zipped/THIRD-PARTY-NOTICES.txt
needed=(mingw-w64-x86-64-dev gcc-mingw-w64-base)  # the C runtime and libstdc++, linked statically
for program in kestrane-log kestrane; do
    for library in $(tr ' ' '\n' < "$windows/CMakeFiles/$program.dir/linkLibs.rsp" | tr -d '"' | grep '\.a$'); do
        case "$(basename "$library")" in
            libkestrane_*) ;;
            libsqlite3.a) needed+=(libsqlite3-dev) ;;
            libmuparser.a) needed+=(libmuparser-dev) ;;
            *) fail "$program.exe links $(basename "$library"), which the notices do not know" ;;
        esac
    done
done
grep -rqE '#include [<"]CLI/' "$repo/frontends" && needed+=(libcli11-dev)
grep -rqE '#include [<"]nlohmann/' "$repo/services" "$repo/frontends" && needed+=(nlohmann-json3-dev)
for package in "${needed[@]}"; do
    grep -q "^==== $package, " "$notices" || fail "THIRD-PARTY-NOTICES.txt does not name $package"
done

setup=build-package/kestrane-setup-$version.exe
installed="$WINEPREFIX/drive_c/Program Files/Kestrane"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrane'
# The installer as a user sees it first: its welcome page, left with Escape.
wine "$setup" > /dev/null 2>&1 &
installer=$!
window_named "^Kestrane $version Setup" > /dev/null || fail "the installer showed no window"
sleep 1
import -window root "$shots/windows-installer.png"
close_with "^Kestrane $version Setup" Escape
wait $installer || true
wine "$setup" /S || fail "the silent install ended with $?"
for file in kestrane.exe kestrane-log.exe LICENSE.txt THIRD-PARTY-NOTICES.txt README.txt uninstall.exe; do
    [ -f "$installed/$file" ] || fail "the installer put no $file in Program Files\\Kestrane"
done
find "$WINEPREFIX/drive_c" -name 'Kestrane.lnk' -path '*Start Menu*' | grep -q . || fail "no Start menu entry"
wine reg query "$uninstall_key" /v UninstallString 2> /dev/null | grep -q 'uninstall.exe' ||
    fail "the uninstaller is not registered in Apps & features"
wine reg query "$uninstall_key" /v EstimatedSize 2> /dev/null | grep -q 'REG_DWORD\s*0x[0-9a-f]*[1-9a-f]' ||
    fail "Apps & features is told no size"
wine "$installed/kestrane-log.exe" --simulate --duration 3 --no-record --panel > "$work/installed-out.txt" 2> /dev/null ||
    fail "the installed kestrane-log.exe did not run"
grep -q "^VIN: 1G1KS2E56RK100042" "$work/installed-out.txt" || fail "the installed kestrane-log.exe read no controller"
wine "$installed/uninstall.exe" /S || fail "the silent uninstall ended with $?"
# The uninstaller runs on from a copy of itself: its folder goes when it is done.
for _ in $(seq 300); do [ -e "$installed" ] || break; sleep 0.1; done
[ ! -e "$installed" ] || fail "the uninstall left: $(ls "$installed")"
! wine reg query "$uninstall_key" > /dev/null 2>&1 || fail "the uninstall left its Apps & features entry"
[ -f "$archive" ] || fail "the uninstall took the user's archive"
wine reg query 'HKCU\Software\Kestrane' /v Port > /dev/null 2>&1 || fail "the uninstall took the user's settings unasked"
echo "installer: $(stat -c %s "$setup") bytes, installed, run and uninstalled, the archive and the settings kept"
echo "PASS: kestrane-log.exe, kestrane.exe and the installer under wine"
