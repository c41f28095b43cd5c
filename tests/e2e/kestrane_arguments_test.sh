#!/usr/bin/env bash
# The desktop program refuses what it cannot do as asked, with its usage,
# before any window opens; --version says its version and opens none.
set -u
desktop=$1
fail() { echo "FAIL: $*"; exit 1; }
err=$(mktemp)
trap 'rm -f "$err"' EXIT

for bad in "stray" "--simulate extra words" "--simulate --port COM1=/dev/null" "--port COM9=/dev/null" \
           "--session 3" "--open a.sqlite --session last"; do
    # shellcheck disable=SC2086
    timeout 10 "$desktop" $bad > /dev/null 2> "$err"
    status=$?
    [ $status -eq 2 ] || fail "'$bad' ended with $status, not 2"
    grep -q '^Usage: ' "$err" || grep -q 'COMn=DEVICE' "$err" || fail "'$bad' gave no usage: $(cat "$err")"
done
# Its one line and nothing else, with no session to run in (Qt would complain of one).
version=$(env -u XDG_RUNTIME_DIR timeout 10 "$desktop" --version 2>&1)
echo "$version" | grep -qxE 'kestrane [0-9]+\.[0-9]+' || fail "--version: $version"
echo "kestrane arguments: all checks passed"
