#!/usr/bin/env bash
# Runs a Windows program of the build under Wine as a Windows caller would:
#   WINEPREFIX=... tests/wine/wine-run.sh PROGRAM.exe [ARGUMENTS...]
# Arguments that are absolute POSIX paths are passed in Z:\ form. Before
# Kestrelbatch.exe runs, the settings file beside it (Kestrelbatch.reg, as the
# Linux build reads it) becomes the settings key of the prefix's registry; with
# no such file the key is removed. The exit status is the program's.
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix to run in}"
export WINEDEBUG=${WINEDEBUG:--all}

program=$1
shift

source "$(dirname "$0")/wine-common.sh"

args=()
for argument in "$@"; do
  if [[ $argument == /* ]]; then argument=$(windows_path "$argument"); fi
  args+=("$argument")
done

readonly settings_key='HKEY_LOCAL_MACHINE\Software\Larkmoor Software, Inc.'

# Imports the settings when they differ from those last imported. Runs that
# start together share one import (under a lock on the prefix).
import_settings() {
  local settings=$1 stamp=$WINEPREFIX/kestrel-settings.sha256 wanted
  if [ -f "$settings" ]; then
    wanted=$(sha256sum <"$settings")
  else
    wanted=none
  fi
  exec {lock}>"$WINEPREFIX/kestrel-settings.lock"
  flock "$lock"
  if [ "$(cat "$stamp" 2>/dev/null)" != "$wanted" ]; then
    local reg
    reg=$(mktemp --suffix=.reg)
    {
      printf 'Windows Registry Editor Version 5.00\r\n\r\n[-%s]\r\n\r\n' "$settings_key"
      if [ -f "$settings" ]; then tail -n +2 "$settings"; fi
    } >"$reg"
    wine regedit /S "$(windows_path "$reg")"
    rm -f "$reg"
    echo "$wanted" >"$stamp"
  fi
  exec {lock}>&-
}

if [ "$(basename "$program")" = Kestrelbatch.exe ]; then
  import_settings "$(dirname "$program")/Kestrelbatch.reg"
fi
exec wine "$program" "${args[@]}"
