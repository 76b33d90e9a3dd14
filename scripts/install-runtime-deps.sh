#!/usr/bin/env bash
# Installs what a server needs to run Kestrelbatch, and nothing to build or
# test it (that is scripts/install-deps.sh): the ODBC driver manager, SQLite
# and nettle (the sandbox desk), and FreeTDS's ODBC driver for SQL Server. The
# Debian package declares the same. Run as root (or through sudo). Safe to run again.
set -euo pipefail

packages=(
  unixodbc       # ODBC driver manager and odbcinst, which registers the driver
  libsqlite3-0   # the sandbox desk
  libnettle8     # its password hashing
  tdsodbc        # FreeTDS's ODBC driver for SQL Server (another driver may stand in)
)

"$(dirname "$0")/apt-install.sh" "${packages[@]}"
