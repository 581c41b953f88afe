#!/usr/bin/env bash
# Builds the program (without the tests) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh -DVELLOMAR_BUILD_TESTS=OFF
exec build/bin/vellomar
