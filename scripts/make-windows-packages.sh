#!/usr/bin/env bash
# Packs the Windows build for an administrator:
#   scripts/make-windows-packages.sh BUILD_DIR [VERSION]
# leaves BUILD_DIR/Kestrelbatch-<version>-x64.msi (a per-machine installer
# made with wixl from packaging/windows/Kestrelbatch.wxs) and
# BUILD_DIR/Kestrelbatch-<version>-x64.zip (the same files, for copy and run),
# holding the files packaging/windows/package-files.txt lists. The programs
# are shipped stripped; their debug information stays in
# BUILD_DIR/symbols/<program>.debug, which each shipped program names (a
# debugger finds it there for a crash's analysis).
# VERSION defaults to the project's version (CMakeLists.txt's project()); a
# test passes a higher one to make an upgrade without rebuilding anything.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 BUILD_DIR [VERSION]" >&2
  exit 2
fi
build=$(realpath "$1")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
source "$source_dir/scripts/windows-package-files.sh"
version=${2:-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")}
if [ -z "$version" ]; then
  echo "no project version in $build/CMakeCache.txt" >&2
  exit 1
fi
objcopy=${OBJCOPY:-x86_64-w64-mingw32-objcopy}

name=Kestrelbatch-$version-x64
staging=$build/package/$name
rm -rf "$staging"
mkdir -p "$staging" "$build/symbols"
files_wxi=$build/package/files.wxi
refs_wxi=$build/package/file-refs.wxi
printf '<?xml version="1.0" encoding="utf-8"?>\n<!-- Written by make-windows-packages.sh from package-files.txt. -->\n<Include>\n' |
  tee "$files_wxi" >"$refs_wxi"
for i in "${!windows_package_files[@]}"; do
  file=${windows_package_files[$i]}
  base=$(basename "$file")
  if [[ $file == bin/* ]]; then
    # The debug information beside the build, the shipped copy without it.
    "$objcopy" --only-keep-debug "$build/$file" "$build/symbols/$base.debug"
    "$objcopy" --strip-all --add-gnu-debuglink="$build/symbols/$base.debug" \
      "$build/$file" "$staging/$base"
  else
    cp "$source_dir/$file" "$staging/$base"
  fi
  id=${base//-/_}
  printf '  <Component Id="%s" Guid="%s" Win64="yes"><File Id="%s" Source="%s" KeyPath="yes"/></Component>\n' \
    "$id" "${windows_package_guids[$i]}" "$id" "$base" >>"$files_wxi"
  printf '  <ComponentRef Id="%s"/>\n' "$id" >>"$refs_wxi"
done
printf '</Include>\n' | tee -a "$files_wxi" >>"$refs_wxi"
cp "$source_dir/packaging/windows/Kestrelbatch.wxs" "$build/package/"

# wixl takes each file's Source relative to the folder it runs in.
(cd "$staging" && wixl -a x64 -D "Version=$version" -o "$build/$name.msi" ../Kestrelbatch.wxs)
rm -f "$build/$name.zip"
(cd "$build/package" && zip -q -r -X "$build/$name.zip" "$name")
echo "== $build/$name.msi and $build/$name.zip"
