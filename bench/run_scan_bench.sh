#!/usr/bin/env bash
# Installs what the benchmark needs, builds with benchmarks on and runs the scan benchmark on
# 10,000 and then 50,000 generated files; with arguments (--files N, --rounds R, --keep FOLDER,
# --no-log) it runs once with them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --bench
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLOMAR_BUILD_BENCH=ON >/dev/null
cmake --build build -j"$(nproc)" --target scan_bench
if [ "$#" -gt 0 ]; then
    exec build/bin/scan_bench "$@"
fi
build/bin/scan_bench --files 10000
build/bin/scan_bench --files 50000
