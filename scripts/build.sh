#!/usr/bin/env bash
# Configures and builds into build/ (extra cmake arguments are passed on). The tests are built
# only when asked for (-DVELLOMAR_BUILD_TESTS=ON, as scripts/test.sh does).
set -euo pipefail
cd "$(dirname "$0")/.."
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
cmake --build build -j"$(nproc)"
