#!/usr/bin/env bash
# Installs every Debian package Vantorel needs to build, run and test.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
# chromium-headless-shell runs the program's browser; chromium is the fallback
# when the shell is missing.
$SUDO apt-get install -y --no-install-recommends \
  g++ cmake make ninja-build pkg-config git ca-certificates \
  qt6-base-dev qt6-base-dev-tools libgl-dev \
  libsqlite3-dev sqlite3 libcurl4-openssl-dev libxlsxwriter-dev zlib1g-dev \
  libpq-dev postgresql \
  libgtest-dev libgmock-dev libbenchmark-dev \
  chromium-headless-shell chromium fonts-noto-cjk unzip xauth xvfb openssl python3 \
  qt6-translations-l10n xdotool \
  clang libclang-rt-14-dev
