#!/usr/bin/env bash
# Cross-builds the Windows programs with mingw-w64 and checks what they import:
#   scripts/build-windows.sh BUILD_DIR
# leaves the programs packaging/windows/package-files.txt lists in
# BUILD_DIR/bin, the packages BUILD_DIR/Kestrelbatch-<version>-x64.msi and .zip
# (scripts/make-windows-packages.sh) and the unit tests
# (tests/unit/kestrel_unit_tests.exe; KESTREL_WINDOWS_UNIT_TESTS=0 leaves them
# out). Installs what it needs (Debian, as root
# or through sudo). SQLite is built from Debian's own source of the version the Linux
# build uses, fetched once into BUILD_DIR/sqlite through a source list of the
# build's own (the machine's apt sources are left alone); set
# KESTREL_SQLITE_AMALGAMATION to a folder holding sqlite3.c and sqlite3.h to
# use that instead. Extra arguments go to CMake's configure step.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 BUILD_DIR [CMAKE_ARGS...]" >&2
  exit 2
fi
build=$(realpath -m "$1")
shift
source_dir=$(cd "$(dirname "$0")/.." && pwd)

"$source_dir/scripts/apt-install.sh" \
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
  cmake ninja-build googletest libsqlite3-dev \
  dpkg-dev tcl \
  wixl zip  # the installer and the zip

# The SQLite amalgamation (sqlite3.c, sqlite3.h) of the Linux build's version.
fetch_sqlite() {
  local dir=$build/sqlite
  local version
  version=$(dpkg-query -W -f='${source:Version}' libsqlite3-dev)
  if [ -f "$dir/sqlite3.c" ] && [ "$(cat "$dir/VERSION" 2>/dev/null)" = "$version" ]; then
    return
  fi
  echo "== SQLite $version from Debian's source package"
  rm -rf "$dir"
  mkdir -p "$dir/apt/parts" "$dir/apt/lists/partial" "$dir/apt/cache/archives/partial"
  # Debian's source packages from the machine's own apt sources of its
  # release (scripts/apt-source.sh), as a source list of this build's own:
  # the release itself is required, its updates and security suites are
  # taken where the machine has them (the installed SQLite may come from one).
  local release uri suite
  release=$(. /etc/os-release && echo "${VERSION_CODENAME:?no release name in /etc/os-release}")
  uri=$("$source_dir/scripts/apt-source.sh" "$release")
  echo "deb-src $uri $release main" >"$dir/apt/parts/main.list"
  for suite in "$release-updates" "$release-security"; do
    uri=$("$source_dir/scripts/apt-source.sh" "$suite" 2>/dev/null) || continue
    echo "deb-src $uri $suite main" >>"$dir/apt/parts/main.list"
  done
  local apt=(apt-get -q -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$dir/apt/parts"
             -o "Dir::State::Lists=$dir/apt/lists" -o "Dir::Cache=$dir/apt/cache"
             -o APT::Sandbox::User=root)
  "${apt[@]}" update >/dev/null
  (cd "$dir" && { "${apt[@]}" source --download-only "sqlite3=$version" ||
                  "${apt[@]}" source --download-only sqlite3; })
  (cd "$dir" && dpkg-source -x ./sqlite3_*.dsc source >/dev/null)
  # The amalgamation is generated from the source tree (with tclsh).
  mkdir -p "$dir/generate"
  (cd "$dir/generate" && ../source/configure --disable-tcl >/dev/null && make sqlite3.c >/dev/null)
  cp "$dir/generate/sqlite3.c" "$dir/generate/sqlite3.h" "$dir/"
  echo "$version" >"$dir/VERSION"
  rm -rf "$dir/generate" "$dir/source" "$dir/apt"
}

amalgamation=${KESTREL_SQLITE_AMALGAMATION:-}
if [ -z "$amalgamation" ]; then
  fetch_sqlite
  amalgamation=$build/sqlite
fi

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

echo "== Windows build in $build"
cmake -S "$source_dir" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_WERROR=ON \
  -DKESTREL_BUILD_BENCH=OFF \
  -DKESTREL_SQLITE_AMALGAMATION="$amalgamation" "${launcher[@]}" "$@"
# The shipped programs first, then the unit tests (for Wine) unless told not
# to: nothing else of the tree is built.
source "$source_dir/scripts/windows-package-files.sh"
cmake --build "$build" -j"$(nproc)" --target "${windows_package_programs[@]%.exe}"

"$source_dir/scripts/check-windows-imports.sh" "${windows_package_programs[@]/#/$build/bin/}"

"$source_dir/scripts/make-windows-packages.sh" "$build"

if [ "${KESTREL_WINDOWS_UNIT_TESTS:-1}" = 1 ]; then
  cmake --build "$build" -j"$(nproc)" --target kestrel_unit_tests
fi
