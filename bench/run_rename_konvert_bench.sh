#!/usr/bin/env bash
# Builds with benchmarks on and times renaming 1,000 files and converting 16 wav files.
# Usage: bench/run_rename_konvert_bench.sh [files] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLOMAR_BUILD_BENCH=ON >/dev/null
cmake --build build -j"$(nproc)" --target rename_konvert_bench
LC_ALL=C.UTF-8 exec build/bin/rename_konvert_bench "$@"
