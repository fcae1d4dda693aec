#!/usr/bin/env bash
# Installs what is needed, builds everything and runs the whole test suite,
# then the benchmarks' smoke runs.
#
#   scripts/test.sh                  the whole suite in build/ (or $BUILD_DIR)
#   scripts/test.sh --sanitize       builds in build-sanitize with AddressSanitizer
#                                    and UndefinedBehaviorSanitizer and runs the
#                                    tests that need no browser
#   scripts/test.sh --fuzz [SECONDS] builds the fuzz targets with clang in
#                                    build-fuzz, replays fuzz/regressions and runs
#                                    each target for SECONDS (default 25)
set -euo pipefail
cd "$(dirname "$0")/.."
MODE=${1:-all}
scripts/install-deps.sh

case "$MODE" in
all)
  scripts/build.sh
  BUILD_DIR=${BUILD_DIR:-build}
  (cd "$BUILD_DIR" && ctest --output-on-failure -j2 --timeout 900)
  scripts/bench.sh --smoke
  ;;
--sanitize)
  # Every library and test built with both sanitizers; the first report
  # fails the test that caused it. Chromium-driven tests stay out: the
  # browser is not ours and the real pages would slow them down past use.
  DIR=build-sanitize
  LAUNCHER=""
  if command -v ccache >/dev/null; then LAUNCHER="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"; fi
  cmake -S . -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $LAUNCHER \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
  # Only the tests that run here (and what they depend on) are built.
  tests=$(cd "$DIR" && ctest -N -LE browser | sed -n 's/^ *Test *#[0-9]*: //p')
  # shellcheck disable=SC2086
  cmake --build "$DIR" -j"$(nproc)" --target $tests
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0:halt_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  (cd "$DIR" && ctest --output-on-failure -j2 --timeout 900 -LE browser)
  ;;
--fuzz)
  SECONDS_PER_TARGET=${2:-25}
  DIR=build-fuzz
  LAUNCHER=""
  if command -v ccache >/dev/null; then LAUNCHER="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"; fi
  CC=clang CXX=clang++ cmake -S . -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOREL_FUZZ=ON $LAUNCHER \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize=vptr -fno-sanitize-recover=undefined" \
    >/dev/null
  targets=$(sed -n 's/^vantorel_fuzz(\([a-z_]*\) .*/\1/p' fuzz/CMakeLists.txt)
  # shellcheck disable=SC2086
  cmake --build "$DIR" -j"$(nproc)" --target $targets
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
  for t in $targets; do
    corpus="$DIR/fuzz/corpus/$t"
    mkdir -p "$corpus" "fuzz/regressions/$t"
    # Crashes found earlier are replayed first; each must pass now.
    if compgen -G "fuzz/regressions/$t/*" >/dev/null; then
      "$DIR/fuzz/$t" fuzz/regressions/$t/*
    fi
    echo "== $t: ${SECONDS_PER_TARGET}s"
    log="$DIR/fuzz/$t.log"
    rc=0
    "$DIR/fuzz/$t" -max_total_time="$SECONDS_PER_TARGET" -max_len=65536 -rss_limit_mb=2048 \
      -artifact_prefix="fuzz/regressions/$t/" -print_final_stats=1 "$corpus" "fuzz/seeds/$t" >"$log" 2>&1 || rc=$?
    grep -E '^stat::(number_of_executed_units|new_units_added)|ERROR|SUMMARY' "$log" || true
    if [ "$rc" -ne 0 ]; then
      tail -n 60 "$log"
      echo "$t found a fault; the input is in fuzz/regressions/$t/ (keep it there as a regression case)" >&2
      exit "$rc"
    fi
  done
  ;;
*)
  echo "usage: scripts/test.sh [--sanitize | --fuzz [SECONDS]]" >&2
  exit 2
  ;;
esac
