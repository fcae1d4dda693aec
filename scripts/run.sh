#!/usr/bin/env bash
# Installs what is needed, builds and starts Vantorel. The program works in
# the folder it was built into (its store, cache and settings live there).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: starting with the offscreen platform." >&2
  export QT_QPA_PLATFORM=offscreen
fi
cd "$BUILD_DIR/bin"
exec ./vantorel "$@"
