#!/usr/bin/env bash
# Builds with benchmarks on, makes a store of 100,000 files and a copy of it with 1,000
# categories / 100,000 entries (once each), then
#  1. times the list's fills, search "a" and sort by title through the running main window,
#     each beside the sqlite3 shell running the same statement, in turns, medians of the rounds;
#  2. starts the program afresh on an empty store, on the 100,000-file store and on the one with
#     the tree, to the filled list (then its first search and sort), beside the shell, with the
#     peak memory.
# Usage: bench/run_filelist_bench.sh [files] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
files="${1:-100000}"
rounds="${2:-7}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLOMAR_BUILD_BENCH=ON >/dev/null
cmake --build build -j"$(nproc)" --target filelist_bench vellomar
data=build/bench-data
store="$data/filelist-${files}.mdb"
tree="$data/filelist-${files}-tree.mdb"
mkdir -p "$data"
if [ ! -f "$store" ]; then
  build/bin/filelist_bench generate "$store" "$files"
fi
if [ ! -f "$tree" ]; then
  build/bin/filelist_bench tree "$store" "$tree"
fi
cp build/bin/Vellomar.mdb "$data/empty.mdb"
build/bin/filelist_bench run "$store" "$rounds"
echo
exec build/bin/filelist_bench startup "$data/empty.mdb" "$store" "$tree" "$rounds"
