#!/usr/bin/env bash
# Installs what Kestrelbatch's development needs on a fresh Debian machine.
# Run as root (or through sudo). Safe to run again.
#
#   scripts/install-deps.sh          everything: the build, the tests, the
#                                    manual pages, the packages, the dialog,
#                                    the Windows build under Wine
#   scripts/install-deps.sh --demo   only what building Kestrelbatch and
#                                    kestrel-sandbox for the demonstration needs
#
# A server that only runs Kestrelbatch needs scripts/install-runtime-deps.sh.
set -euo pipefail

demo_packages=(
  build-essential cmake ninja-build pkg-config
  unixodbc-dev libsqlite3-dev nettle-dev
)
packages=(
  "${demo_packages[@]}"
  libgtest-dev libgmock-dev googletest libbenchmark-dev nlohmann-json3-dev
  clang libclang-rt-dev clang-format
  unixodbc tdsodbc freetds-bin
  sqlite3
  python3 jq
  scdoc dpkg-dev binutils lintian debootstrap
  systemd  # systemd-analyze rates the service template's exposure (package test)
  qt6-base-dev qt6-base-dev-tools libgl-dev xvfb xauth x11-apps imagemagick
  fonts-dejavu-core
  time
  wine wine64
  wixl zip xdotool  # the Windows installer and the login dialog under Wine
)

case ${1:-} in
  --demo) "$(dirname "$0")/apt-install.sh" "${demo_packages[@]}" ;;
  "") "$(dirname "$0")/apt-install.sh" "${packages[@]}" ;;
  *) echo "usage: $0 [--demo]" >&2; exit 2 ;;
esac
