#!/usr/bin/env bash
# The Windows installer under Wine, as an administrator meets it:
#   tests/wine/windows-package-test.sh WINDOWS_BUILD
# (run by run-windows-tests.sh, with its WINEPREFIX and wineserver). Installs
# WINDOWS_BUILD/Kestrelbatch-<version>-x64.msi with msiexec /qn, answers a
# sandbox request and a SQL Server request (through the project's TDS test
# server and the host's FreeTDS) with the installed Kestrelbatch.exe,
# upgrades to the same files packed as a higher version, uninstalls, and
# checks that the installed files are gone and the settings key stays. The
# dialog's scramble key is made at install, kept by the upgrade and left by
# the uninstall, like the settings.
set -euo pipefail
: "${WINEPREFIX:?}"
build=$(realpath "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
IFS=. read -r major minor patch <<<"$version"
newer=$major.$minor.$((patch + 1))

work=$(mktemp -d)
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "$0")/wine-common.sh"

installed="$WINEPREFIX/drive_c/Program Files/Kestrelbatch"
installed_files=(Kestrelbatch.exe KestrelLogin.exe kestrel-sandbox.exe make-login-key.exe
                 requests.md sandbox-desk.md windows.md Kestrelbatch.reg.example)
login_key="$installed/KestrelLogin.key"
# The shortcut is in the Start menu of all users; Wine's msiexec puts it in
# the installing user's.
shortcut_installed() {
  find "$WINEPREFIX/drive_c/ProgramData" "$WINEPREFIX/drive_c/users" -path \
    '*/Start Menu/Programs/Kestrelbatch/Database Login.lnk' 2>/dev/null | grep -q .
}
settings_key='HKEY_LOCAL_MACHINE\Software\Larkmoor Software, Inc.\Pellanor\1.0\Settings\DB'

# The settings key with these values, as an administrator imports it.
import_settings() {
  printf 'Windows Registry Editor Version 5.00\r\n\r\n[-%s]\r\n\r\n[%s]\r\n"User"="%s"\r\n"Password"="%s"\r\n"Server"="%s"\r\n' \
    "$settings_key" "$settings_key" "$1" "$2" "${3//\\/\\\\}" >"$work/settings.reg"
  wine reg import "$(windows_path "$work/settings.reg")" >/dev/null 2>&1 ||
    fail "reg import of the settings"
}

# Runs the installed Kestrelbatch.exe on the request NAME in $work/requests and
# checks that the response is EXPECTED.
answer_is() {
  local name=$1 expected=$2 response
  (cd "$installed" && wine ./Kestrelbatch.exe "$name" "$(windows_path "$work/requests")")
  response=$(cat "$work/requests/$name.out" 2>/dev/null) || fail "$name: no response"
  [ "$response" = "$expected" ] || fail "$name: response $(printf %q "$response")"
  echo "ok: $name answered"
}

echo "== the installer: $build/Kestrelbatch-$version-x64.msi"
wine msiexec /i "$(windows_path "$build/Kestrelbatch-$version-x64.msi")" /qn ||
  fail "msiexec /i exited with $?"
for file in "${installed_files[@]}"; do
  [ -f "$installed/$file" ] || fail "not installed: $file"
done
shortcut_installed || fail "no Start-menu shortcut for the dialog"
echo "ok: installed into Program Files\\Kestrelbatch, with the Start-menu shortcut"
LC_ALL=C grep -Eqx $'[[:print:]]{8}\r?' "$login_key" ||
  fail "the install made no scramble key: $(ls "$installed")"
cp "$login_key" "$work/installed.key"
echo "ok: the install made the machine's own scramble key"

echo "== a sandbox request with the installed program"
mkdir -p "$work/requests"
KESTREL_SANDBOX_LOGIN_PASSWORD=login-pw KESTREL_SANDBOX_USER_PASSWORD=user-pw \
  wine "$installed/kestrel-sandbox.exe" create "$(windows_path "$work/desk.sqlite")" >/dev/null
import_settings kestrel login-pw "sandbox:$(windows_path "$work/desk.sqlite")"
printf 'REQUEST_METHOD|1|1|REQUEST_CUSTOMER_ID\r\nREQUEST_TYPE|1|1|REQUEST_PROBLEM\r\nREQUEST_OBJECT_CID|1|1|0001\r\nREQUEST_OBJECT_ID|1|1|1\r\n' \
  >"$work/requests/sandbox.in"
answer_is sandbox "$(printf 'REQUEST_RETURN_CODE|1|1|0\r\nREQUEST_ERROR_MSG|1|1|_GetCustomerID completed without error.\r\nZEM_CUSTOMER_ID|1|1|CUST-1001\r')"

echo "== a SQL Server request with the installed program (TDS test server)"
cat >"$work/scenario.json" <<'JSON'
{"users": {"kestrel": "tds-pw"},
 "procedures": {"_GetCustomerID": {
   "result_sets": [{"columns": [{"name": "found", "type": "int"}], "rows": [[1]]}],
   "outputs": ["CUST-77"]}}}
JSON
python3 "$source_dir/tests/peers/tds_test_server.py" --scenario "$work/scenario.json" \
  --port-file "$work/port" --max-seconds 300 >/dev/null &
server=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || fail "the TDS test server did not start"
mkdir -p "$work/odbc"
printf '[SQL Server]\nDescription=FreeTDS\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so\n' \
  >"$work/odbc/odbcinst.ini"
: >"$work/odbc/odbc.ini"
: >"$work/odbc/freetds.conf"
import_settings kestrel tds-pw "127.0.0.1,$(cat "$work/port")"
sed 's/REQUEST_OBJECT_ID|1|1|1/REQUEST_OBJECT_ID|1|1|1234/' "$work/requests/sandbox.in" \
  >"$work/requests/odbc.in"
ODBCSYSINI=$work/odbc ODBCINI=$work/odbc/odbc.ini FREETDSCONF=$work/odbc/freetds.conf LC_ALL=C.UTF-8 \
  answer_is odbc "$(printf 'REQUEST_RETURN_CODE|1|1|0\r\nREQUEST_ERROR_MSG|1|1|_GetCustomerID completed without error.\r\nZEM_CUSTOMER_ID|1|1|CUST-77\r')"

echo "== an upgrade to the same files packed as version $newer"
"$source_dir/scripts/make-windows-packages.sh" "$build" "$newer" >/dev/null
wine msiexec /i "$(windows_path "$build/Kestrelbatch-$newer-x64.msi")" /qn ||
  fail "msiexec /i of the upgrade exited with $?"
uninstall_entries=$(wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null |
                    tr -d '\r' | grep -A20 'DisplayName.*REG_SZ.*Kestrelbatch' | grep DisplayVersion || true)
[ "$(grep -c . <<<"$uninstall_entries")" = 1 ] && grep -q "$newer" <<<"$uninstall_entries" ||
  fail "after the upgrade the installed versions are: $uninstall_entries"
for file in "${installed_files[@]}"; do
  [ -f "$installed/$file" ] || fail "missing after the upgrade: $file"
done
cmp -s "$work/installed.key" "$login_key" || fail "the upgrade changed the scramble key"
echo "ok: $newer replaced $version and kept the scramble key"

echo "== uninstall"
wine msiexec /x "$(windows_path "$build/Kestrelbatch-$newer-x64.msi")" /qn ||
  fail "msiexec /x exited with $?"
for file in "${installed_files[@]}"; do
  [ ! -e "$installed/$file" ] || fail "left after uninstall: $file"
done
! shortcut_installed || fail "the Start-menu shortcut is left after uninstall"
wine reg query "$settings_key" /v Server >/dev/null 2>&1 ||
  fail "uninstall removed the machine's settings key"
rm -f "$build/Kestrelbatch-$newer-x64.msi" "$build/Kestrelbatch-$newer-x64.zip"
rm -rf "$build/package/Kestrelbatch-$newer-x64"
cmp -s "$work/installed.key" "$login_key" || fail "uninstall removed the scramble key"
rm -f "$login_key"
echo "ok: the installed files are gone; the settings key and the scramble key stay"
