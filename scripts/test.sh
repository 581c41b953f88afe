#!/usr/bin/env bash
# Builds everything and runs every test (headless).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --tests
# The benchmarks are compiled too (not run) so they cannot fall behind the code they measure.
scripts/build.sh -DVELLOMAR_BUILD_TESTS=ON -DVELLOMAR_BUILD_BENCH=ON
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" "$@"
