#!/usr/bin/env bash
# Builds the fuzz targets of this folder with clang 14 and runs each for a
# short, fixed time over a seed corpus it generates.
#   run_fuzz.sh BUILD_DIR SECONDS [TARGET...]   (no TARGET: all targets)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?build folder}"
seconds="${2:?seconds per target}"
shift 2
cxx="${FUZZ_CXX:-clang++-14}"
if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "fuzz: $cxx not found; install clang-14 and libclang-rt-14-dev (scripts/deps.sh --tests)" >&2
  exit 1
fi
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
cmake -S "$here" -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# Named targets: only they (and their seed writers) are built, so one
# target's run does not depend on the others compiling.
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  cmake --build "$build" -j"$(nproc)"
  mapfile -t targets < <(grep -v '^$' "$build/targets.txt")
else
  build_targets=()
  for t in "${targets[@]}"; do
    build_targets+=("$t")
    [ -f "$here/${t}_seeds.cpp" ] && build_targets+=("${t}_seeds")
  done
  cmake --build "$build" -j"$(nproc)" --target "${build_targets[@]}"
fi
# The inputs are small, so a use after free shows within the input that made it: a small
# quarantine that is never handed back to the system lets the allocator reuse warm memory
# instead of faulting in fresh pages for every input (the tag reader's target runs about 1.7
# times the inputs per second of processor time), and keeps AddressSanitizer well inside the
# RSS limit below.
export ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=1:allocator_release_to_os_interval_ms=-1}"
status=0
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  artifacts="$build/artifacts/$t/"
  rm -rf "$corpus"
  mkdir -p "$corpus" "$artifacts"
  if [ -x "$build/${t}_seeds" ]; then
    "$build/${t}_seeds" "$corpus"
  fi
  echo "fuzz: $t for ${seconds}s over $(ls "$corpus" | wc -l) seeds"
  # -reload=0: the run is alone on its corpus, nothing to read back every second.
  if ! "$build/$t" -max_total_time="$seconds" -rss_limit_mb=512 -malloc_limit_mb=256 -timeout=10 -reload=0 \
      -print_final_stats=1 -artifact_prefix="$artifacts" "$corpus"; then
    echo "fuzz: $t FAILED; reproducer in $artifacts" >&2
    status=1
  fi
done
exit $status
