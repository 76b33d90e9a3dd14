#!/usr/bin/env bash
# Registers the ODBC driver the program's connection string names,
# "SQL Server", with the unixODBC driver manager machine-wide (odbcinst.ini).
# Here the section points at FreeTDS's driver; Microsoft's ODBC Driver for SQL
# Server can be registered under the same name by pointing Driver= at its
# library (DRIVER_LIBRARY=/opt/microsoft/msodbcsql18/lib64/libmsodbcsql-18.so).
# Safe to run again: an existing "SQL Server" section whose Driver= library
# is there is left as it is; one whose library is missing (the driver package
# removed, a path from another machine) is pointed at the library found here.
# Run as root (or through sudo). ODBCSYSINI names another odbcinst.ini folder.
set -euo pipefail

driver_name="SQL Server"

if registered=$(odbcinst -q -d -n "$driver_name" 2>/dev/null); then
  registered_library=$(sed -n 's/^[[:space:]]*Driver[[:space:]]*=[[:space:]]*//p' <<<"$registered" |
    tr -d '\r' | head -n 1)
  # A bare file name is found by the loader's own search, so it is trusted.
  if [ -n "$registered_library" ] && { [[ $registered_library != */* ]] || [ -e "$registered_library" ]; }; then
    echo "ODBC driver \"$driver_name\" is already registered:"
    echo "$registered"
    exit 0
  fi
  echo "ODBC driver \"$driver_name\" is registered with a library that does not exist" \
    "(Driver=${registered_library:-nothing}); registering it again." >&2
fi

library="${DRIVER_LIBRARY:-}"
if [ -z "$library" ]; then
  for candidate in /usr/lib/*-linux-gnu/odbc/libtdsodbc.so /usr/lib/odbc/libtdsodbc.so \
                   /usr/local/lib/libtdsodbc.so; do
    if [ -e "$candidate" ]; then
      library="$candidate"
      break
    fi
  done
fi
if [ -z "$library" ] || [ ! -e "$library" ]; then
  echo "No ODBC driver library found; install tdsodbc (FreeTDS) or set DRIVER_LIBRARY." >&2
  exit 1
fi

template="$(mktemp)"
trap 'rm -f "$template"' EXIT
cat >"$template" <<INI
[$driver_name]
Description=Microsoft SQL Server (TDS) driver
Driver=$library
INI

odbcinst -i -d -f "$template"
echo "Registered ODBC driver \"$driver_name\" -> $library"
odbcinst -q -d -n "$driver_name"
