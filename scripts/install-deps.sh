#!/usr/bin/env bash
# Installs everything the build, the tests, the manual pages, the package and
# the demonstration need on a fresh Debian machine (a server that only runs
# Kestrelbatch needs scripts/install-runtime-deps.sh). Run as root (or through sudo). Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev nlohmann-json3-dev
  clang libclang-rt-dev clang-format
  unixodbc unixodbc-dev tdsodbc freetds-bin
  libsqlite3-dev sqlite3
  nettle-dev
  python3 jq
  scdoc dpkg-dev binutils
  qt6-base-dev qt6-base-dev-tools libgl-dev xvfb xauth x11-apps imagemagick
  fonts-dejavu-core
  time
  wine wine64
)

"$(dirname "$0")/apt-install.sh" "${packages[@]}"
