# The files of the Windows package (packaging/windows/package-files.txt),
# sourced by the scripts that build, pack and test it; never run on its own.
# Sets windows_package_files (each "bin/NAME" or a source path) and
# windows_package_programs (the NAMEs of the programs among them).
windows_package_files=()
windows_package_guids=()
windows_package_programs=()
while read -r file guid; do
  case $file in '' | '#'*) continue ;; esac
  windows_package_files+=("$file")
  windows_package_guids+=("$guid")
  if [[ $file == bin/* ]]; then windows_package_programs+=("${file#bin/}"); fi
done <"$(dirname "${BASH_SOURCE[0]}")/../packaging/windows/package-files.txt"
