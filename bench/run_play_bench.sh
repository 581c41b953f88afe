#!/usr/bin/env bash
# Builds with benchmarks on, makes the file-list benchmark's store of 100,000 files (once) and
# times random play, a category in random order and the charts on a copy of it.
# Usage: bench/run_play_bench.sh [files]
set -euo pipefail
cd "$(dirname "$0")/.."
files="${1:-100000}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLOMAR_BUILD_BENCH=ON >/dev/null
cmake --build build -j4 --target filelist_bench play_bench
store="build/bench-data/filelist-${files}.mdb"
mkdir -p build/bench-data
if [ ! -f "$store" ]; then
  build/bin/filelist_bench generate "$store" "$files"
fi
exec build/bin/play_bench "$store"
