#!/usr/bin/env bash
# Builds with benchmarks on, makes a store of 100,000 files (once) and times the
# main window's file-list fill against the sqlite3 shell on the same query.
# Usage: bench/run_filelist_bench.sh [files]
set -euo pipefail
cd "$(dirname "$0")/.."
files="${1:-100000}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLOMAR_BUILD_BENCH=ON >/dev/null
cmake --build build -j"$(nproc)" --target filelist_bench
store="build/bench-data/filelist-${files}.mdb"
mkdir -p build/bench-data
if [ ! -f "$store" ]; then
  build/bin/filelist_bench generate "$store" "$files"
fi
exec build/bin/filelist_bench run "$store"
