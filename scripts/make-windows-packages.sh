#!/usr/bin/env bash
# Packs the Windows build for an administrator:
#   scripts/make-windows-packages.sh BUILD_DIR [VERSION]
# leaves BUILD_DIR/Kestrelbatch-<version>-x64.msi (a per-machine installer
# made with wixl from packaging/windows/Kestrelbatch.wxs) and
# BUILD_DIR/Kestrelbatch-<version>-x64.zip (the same files, for copy and run).
# VERSION defaults to the project's version (CMakeLists.txt's project()); a
# test passes a higher one to make an upgrade without rebuilding anything.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 BUILD_DIR [VERSION]" >&2
  exit 2
fi
build=$(realpath "$1")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
version=${2:-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")}
if [ -z "$version" ]; then
  echo "no project version in $build/CMakeCache.txt" >&2
  exit 1
fi

name=Kestrelbatch-$version-x64
staging=$build/package/$name
rm -rf "$staging"
mkdir -p "$staging"
cp "$build/bin/Kestrelbatch.exe" "$build/bin/KestrelLogin.exe" "$build/bin/kestrel-sandbox.exe" \
  "$build/bin/make-login-key.exe" \
  "$source_dir/docs/requests.md" "$source_dir/docs/sandbox-desk.md" \
  "$source_dir/docs/windows.md" "$source_dir/packaging/windows/Kestrelbatch.reg.example" \
  "$staging/"
cp "$source_dir/packaging/windows/Kestrelbatch.wxs" "$build/package/"

# wixl takes each file's Source relative to the folder it runs in.
(cd "$staging" && wixl -a x64 -D "Version=$version" -o "$build/$name.msi" ../Kestrelbatch.wxs)
rm -f "$build/$name.zip"
(cd "$build/package" && zip -q -r -X "$build/$name.zip" "$name")
echo "== $build/$name.msi and $build/$name.zip"
