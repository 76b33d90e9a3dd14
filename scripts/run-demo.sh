#!/usr/bin/env bash
# Builds Kestrelbatch and kestrel-sandbox and runs the demonstration on a
# sandbox service desk: the desk and the settings file beside the programs are
# created only when missing, then one request of every kind is run and its
# response printed. Installs only what these two programs need to build
# (scripts/install-deps.sh --demo), in a build folder of its own (build-demo),
# and says how long each step took.
set -euo pipefail
cd "$(dirname "$0")/.."

started=$SECONDS
scripts/install-deps.sh --demo
installed=$SECONDS
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTREL_BUILD_TESTS=OFF -DKESTREL_BUILD_BENCH=OFF -DKESTREL_BUILD_LOGIN=OFF >/dev/null
cmake --build build-demo -j"$(nproc)" --target Kestrelbatch kestrel-sandbox
built=$SECONDS
scripts/demo.sh build-demo/bin
echo
echo "demo done in $((SECONDS - started)) s: packages $((installed - started)) s," \
  "build $((built - installed)) s, requests $((SECONDS - built)) s"
