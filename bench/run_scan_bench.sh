#!/usr/bin/env bash
# Installs what the benchmark needs, builds with benchmarks on and runs the scan benchmark
# (extra arguments go to the benchmark program: --files N, --keep FOLDER, --no-log).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --bench
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLOMAR_BUILD_BENCH=ON >/dev/null
cmake --build build -j"$(nproc)" --target scan_bench
exec build/bin/scan_bench "$@"
