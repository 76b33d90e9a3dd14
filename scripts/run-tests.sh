#!/usr/bin/env bash
# Builds everything and runs every test: the main build (warnings are errors)
# with the unit, integration, end-to-end and dialog tests; the Debian packages,
# installed, upgraded, removed and purged in a scratch Debian root; the Windows build (mingw-w64) with its
# unit tests and the end-to-end tests under Wine; the unit and end-to-end tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer; a short form of
# the load and kill script; and the fuzzers for a bounded time. Installs what
# it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)
export LC_ALL=C.UTF-8
export CTEST_OUTPUT_ON_FAILURE=1

echo "== main build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_WERROR=ON
cmake --build build -j"$jobs"
(cd build && ctest -j"$jobs" --timeout 600)
echo "== load and kill, short form"
python3 tests/stress/load_and_kill.py build/bin --workers 4 --runs 10 --kills 20

echo "== Debian packages (Release build, their whole life in a scratch Debian root)"
tests/package/package_test.sh build-package

echo "== Windows build (mingw-w64), tested under Wine"
scripts/build-windows.sh build-windows
tests/wine/run-windows-tests.sh build-windows build

echo "== sanitizer build (ASan + UBSan)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTREL_WERROR=ON \
  -DKESTREL_SANITIZE=ON -DKESTREL_BUILD_LOGIN=OFF -DKESTREL_BUILD_BENCH=OFF
cmake --build build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest -j"$jobs" -L 'unit|e2e' --timeout 600)

echo "== fuzzers (clang, bounded time)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTREL_FUZZ=ON -DKESTREL_BUILD_LOGIN=OFF -DKESTREL_BUILD_BENCH=OFF
cmake --build build-fuzz -j"$jobs" --target registry_export_fuzzer request_file_fuzzer \
  whole_run_fuzzer
(cd build-fuzz && ctest -L fuzz --timeout 600)
