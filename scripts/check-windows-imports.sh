#!/usr/bin/env bash
# Checks what the Windows programs import: only system DLLs that every Windows
# (and Wine) has, so the .exe runs alone without DLLs beside it, and no ANSI
# ODBC entry point ("SQL...A"), which Wine's odbc32 does not provide. ODBCCP32,
# the ODBC installer library beside ODBC32, tells the self-check which
# drivers are registered; BCRYPT hashes the sandbox desk's passwords; the login
# dialog draws with USER32, GDI32 and COMCTL32 and reads its arguments with SHELL32;
# WS2_32 looks the server's host name up for the self-check.
#   scripts/check-windows-imports.sh PROGRAM.exe...
set -euo pipefail

objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
allowed='^(ADVAPI32|BCRYPT|COMCTL32|GDI32|KERNEL32|ODBC32|ODBCCP32|SHELL32|USER32|WS2_32|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\.dll$'

status=0
for exe in "$@"; do
  table=$("$objdump" -p "$exe")
  dlls=$(awk '/DLL Name:/ {print $3}' <<<"$table" | sort -u)
  echo "$exe imports: $(tr '\n' ' ' <<<"$dlls")"
  while read -r dll; do
    if ! grep -Eiq "$allowed" <<<"$dll"; then
      echo "$exe: imports $dll, which is not a system DLL every Windows has" >&2
      status=1
    fi
  done <<<"$dlls"
  # Entries of the import tables: "<hint> <name>" lines after each DLL Name.
  ansi=$(awk '/DLL Name:/ {dll=$3} dll ~ /^ODBC32/ && $NF ~ /^SQL[A-Za-z]+A$/ {print $NF}' <<<"$table")
  if [ -n "$ansi" ]; then
    echo "$exe: imports ANSI ODBC entry points: $(tr '\n' ' ' <<<"$ansi")" >&2
    status=1
  fi
done
exit $status
