#!/usr/bin/env bash
# Installs what is needed, builds everything and runs the whole test suite,
# then the benchmarks' smoke runs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
(cd "$BUILD_DIR" && ctest --output-on-failure -j2 --timeout 900)
scripts/bench.sh --smoke
