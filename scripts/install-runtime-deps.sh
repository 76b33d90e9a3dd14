#!/usr/bin/env bash
# Installs what a server needs to run Kestrelbatch, and nothing to build or
# test it (that is scripts/install-deps.sh): the ODBC driver manager, SQLite
# (the sandbox desk), and FreeTDS's ODBC driver for SQL Server. The Debian
# package declares the same. Run as root (or through sudo). Safe to run again.
set -euo pipefail

packages=(
  unixodbc       # ODBC driver manager and odbcinst, which registers the driver
  libsqlite3-0   # the sandbox desk
  tdsodbc        # FreeTDS's ODBC driver for SQL Server (another driver may stand in)
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
