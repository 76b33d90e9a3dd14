#!/usr/bin/env bash
# Builds Kestrelbatch and runs the demonstration on a sandbox service desk:
# the desk and the registry file beside the executable are created only when
# missing, then one request of every kind is run and its response printed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target Kestrelbatch kestrel-sandbox
scripts/demo.sh build/bin
