#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what a user gets: the program alone (no test
# or benchmark binary), a valid desktop entry and icon, and a program that starts from bin/.
#
# Usage: install_test.sh <build-dir>
set -u
build="$1"
work="$(mktemp -d "$build/install-test.XXXXXX")"
pid=""
cleanup() {
    if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 \
    || { cat "$work/install.log"; fail "cmake --install failed"; }

# Every executable file and shared library the install holds, relative to the prefix.
expected="bin/vellomar
lib/vellomar/libVellomarENG.so
lib/vellomar/libVellomarGER.so
lib/vellomar/libbrantag.so
lib/vellomar/vellomar"
actual="$(cd "$prefix" && find . \( -type f -perm -u+x -o -type l -o -name '*.so*' \) -printf '%P\n' | LC_ALL=C sort)"
[ "$actual" = "$expected" ] || fail "unexpected binaries installed:
$actual"
[ "$(readlink "$prefix/bin/vellomar")" = "../lib/vellomar/vellomar" ] || fail "bin/vellomar is not the launcher link"
for f in lib/vellomar/Vellomar.mdb lib/vellomar/help/HTML/start.html lib/vellomar/helpE/HTML/start.html \
         share/applications/vellomar.desktop share/icons/hicolor/scalable/apps/vellomar.svg; do
    [ -s "$prefix/$f" ] || fail "missing $f"
done
size_kb="$(du -sk "$prefix" | cut -f1)"

desktop-file-validate "$prefix/share/applications/vellomar.desktop" || fail "desktop entry rejected"

# The installed program starts from the launcher and makes its database from the template
# that lies beside it.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_DOCUMENTS_DIR
mkdir -p "$HOME" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
(cd "$work" && exec "$prefix/bin/vellomar" >"$work/run.log" 2>&1) &
pid=$!
db="$HOME/Documents/Vellomar Database/Vellomar.mdb"
for _ in $(seq 1 300); do
    [ -s "$db" ] && break
    kill -0 "$pid" 2>/dev/null || { cat "$work/run.log"; fail "the installed program ended at start"; }
    sleep 0.1
done
[ -s "$db" ] || { cat "$work/run.log"; fail "the installed program made no database within 30 s"; }
kill -0 "$pid" 2>/dev/null || fail "the installed program ended after start"
echo "install: ${size_kb} KB, program started from bin/vellomar"
exit 0
