#!/usr/bin/env bash
# Builds Kestrelbatch and kestrel-sandbox and runs the demonstration on a
# sandbox service desk: the desk and the settings file beside the programs are
# created only when missing, then one request of every kind is run and its
# response printed. Installs only what these two programs need to build
# (scripts/install-deps.sh --demo), in a build folder of its own (build-demo),
# and says how long each step took.
#
# The build is made for a first look, not for debugging or the tests: Release
# without debug information, only the two programs, and each library compiled
# as a few large units (a unity build: about a third of the time on two
# cores). The Debian package is built the same way, so CI keeps the unity
# build compiling; the test build (scripts/run-tests.sh) compiles every file
# on its own with warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."

started=$SECONDS
scripts/install-deps.sh --demo
installed=$SECONDS
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON \
  -DKESTREL_BUILD_TESTS=OFF -DKESTREL_BUILD_BENCH=OFF -DKESTREL_BUILD_LOGIN=OFF >/dev/null
configured=$SECONDS
cmake --build build-demo -j"$(nproc)" --target Kestrelbatch kestrel-sandbox
built=$SECONDS
scripts/demo.sh build-demo/bin
echo
echo "demo done in $((SECONDS - started)) s: packages $((installed - started)) s," \
  "configure $((configured - installed)) s, build $((built - configured)) s," \
  "requests $((SECONDS - built)) s"
