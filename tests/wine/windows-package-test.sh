#!/usr/bin/env bash
# The Windows installer under Wine, as an administrator meets it:
#   tests/wine/windows-package-test.sh WINDOWS_BUILD
# (run by run-windows-tests.sh, with its WINEPREFIX and wineserver). Installs
# WINDOWS_BUILD/Kestrelbatch-<version>-x64.msi with msiexec /qn (naming the
# account that runs requests, with the PATH feature), checks the state folder
# in ProgramData, the settings key's rights (as far as Wine keeps them) and
# the event source, answers a sandbox request (its desk in the state folder)
# and a SQL Server request (through the project's TDS test server and the
# host's FreeTDS) with the installed Kestrelbatch.exe, which log and journal
# in the state folder, sees a failed run's event, upgrades to the same files
# packed as a higher version, uninstalls, and checks that the installed
# files, the event source and the PATH entry are gone and the settings key
# and the state stay. The dialog's scramble key is made at install, kept by
# the upgrade and left by the uninstall, like the settings.
set -euo pipefail
: "${WINEPREFIX:?}"
build=$(realpath "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
IFS=. read -r major minor patch <<<"$version"
newer=$major.$minor.$((patch + 1))

source "$(dirname "$0")/wine-common.sh"
source "$(dirname "$0")/tds-peer.sh"

source "$source_dir/scripts/windows-package-files.sh"
installed="$WINEPREFIX/drive_c/Program Files/Kestrelbatch"
state="$WINEPREFIX/drive_c/ProgramData/Kestrelbatch"
installed_files=()
for file in "${windows_package_files[@]}"; do installed_files+=("$(basename "$file")"); done
login_key="$installed/KestrelLogin.key"
# The package is per machine (ALLUSERS=1), so Windows puts the shortcut in
# the Start menu of all users; Wine's msiexec resolves the menu folder to the
# installing user's whatever ALLUSERS says, so either place is taken.
shortcut_installed() {
  find "$WINEPREFIX/drive_c/ProgramData" "$WINEPREFIX/drive_c/users" -path \
    '*/Start Menu/Programs/Kestrelbatch/Database Login.lnk' 2>/dev/null | grep -q .
}
settings_key='HKEY_LOCAL_MACHINE\Software\Larkmoor Software, Inc.\Pellanor\1.0\Settings\DB'
event_key='HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\Kestrelbatch'
environment_key='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
# The account that runs requests: Wine's own user.
account=$(wine cmd /c 'echo %USERNAME%' 2>/dev/null | tr -d '\r')

# The settings key's values set, as an administrator imports them (the key
# and its rights stay).
import_settings() {
  printf 'Windows Registry Editor Version 5.00\r\n\r\n[%s]\r\n"User"="%s"\r\n"Password"="%s"\r\n"Server"="%s"\r\n' \
    "$settings_key" "$1" "$2" "${3//\\/\\\\}" >"$work/settings.reg"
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
wine msiexec /i "$(windows_path "$build/Kestrelbatch-$version-x64.msi")" /qn \
  "RUNAS_ACCOUNT=$account" ADDLOCAL=ALL || fail "msiexec /i exited with $?"
for file in "${installed_files[@]}"; do
  [ -f "$installed/$file" ] || fail "not installed: $file"
done
shortcut_installed || fail "no Start-menu shortcut for the dialog"
echo "ok: installed into Program Files\\Kestrelbatch, with the Start-menu shortcut"
[ -d "$state" ] || fail "no state folder $state"
wine reg query "$event_key" /v EventMessageFile 2>/dev/null | grep -qi 'Kestrelbatch.exe' ||
  fail "no event source registered"
wine reg query "$environment_key" /v Path 2>/dev/null | grep -qi 'Program Files\\Kestrelbatch' ||
  fail "the PATH feature added nothing to PATH"
wine reg query 'HKLM\Software\Kestrelbatch' /v RunAsAccount 2>/dev/null | grep -qF "$account" ||
  fail "the account that runs requests was not remembered"
echo "ok: the state folder, the event source, the PATH entry; requests run as $account"
help=$(wine "$installed/Kestrelbatch.exe" --help | tr -d '\r')
grep -q 'ProgramData\\Kestrelbatch\\journal.jsonl' <<<"$help" &&
  grep -q "(in the installer's state folder)" <<<"$help" ||
  fail "--help names no journal in the state folder: $help"
echo "ok: --help names the log and the journal in the state folder"
LC_ALL=C grep -Eqx $'[[:print:]]{8}\r?' "$login_key" ||
  fail "the install made no scramble key: $(ls "$installed")"
cp "$login_key" "$work/installed.key"
echo "ok: the install made the machine's own scramble key"

echo "== a sandbox request with the installed program"
mkdir -p "$work/requests"
KESTREL_SANDBOX_LOGIN_PASSWORD=login-pw KESTREL_SANDBOX_USER_PASSWORD=user-pw \
  wine "$installed/kestrel-sandbox.exe" create 'C:\ProgramData\Kestrelbatch\desk.sqlite' >/dev/null
# A relative desk is taken from the state folder.
import_settings kestrel login-pw "sandbox:desk.sqlite"
printf 'REQUEST_METHOD|1|1|REQUEST_CUSTOMER_ID\r\nREQUEST_TYPE|1|1|REQUEST_PROBLEM\r\nREQUEST_OBJECT_CID|1|1|0001\r\nREQUEST_OBJECT_ID|1|1|1\r\n' \
  >"$work/requests/sandbox.in"
answer_is sandbox "$(printf 'REQUEST_RETURN_CODE|1|1|0\r\nREQUEST_ERROR_MSG|1|1|_GetCustomerID completed without error.\r\nZEM_CUSTOMER_ID|1|1|CUST-1001\r')"
grep -q 'sandbox' "$state/Kestrelbatch.log" || fail "no log in the state folder"
grep -q '"request_name":"sandbox".*"failed":false' "$state/journal.jsonl" ||
  fail "no journal record in the state folder: $(cat "$state/journal.jsonl" 2>/dev/null)"
echo "ok: the log and the journal are in the state folder"
check=$(cd "$installed" && wine ./Kestrelbatch.exe --check | tr -d '\r') || true
! grep -q 'may be read by' <<<"$check" || fail "--check: $(grep 'may be read by' <<<"$check")"
echo "ok: --check finds no group of many accounts that may read the settings key"

echo "== a failed run: one event in the event log (Wine writes it to its debug channel)"
printf 'REQUEST_METHOD|1|1|REQUEST_CUSTOMER_ID\r\n' >"$work/requests/refused.in"
events=$(cd "$installed" &&
         WINEDEBUG=+eventlog wine ./Kestrelbatch.exe refused "$(windows_path "$work/requests")" 2>&1 |
         tr -d '\r' | grep -F 'Kestrelbatch: request' || true)
# Wine's debug channel writes the text as a C string: quotes escaped.
grep -qE 'request \\?"refused\\?" in .* failed' <<<"$events" && grep -q 'First failing return code: 50001' <<<"$events" &&
  grep -q 'journal.jsonl, the record with' <<<"$events" || fail "no event for the failed run: $events"
events=$(cd "$installed" &&
         WINEDEBUG=+eventlog wine ./Kestrelbatch.exe sandbox "$(windows_path "$work/requests")" 2>&1 |
         tr -d '\r' | grep -F 'Kestrelbatch: request' || true)
[ -z "$events" ] || fail "an event for a run that succeeded: $events"
echo "ok: a failed run leaves one event, a run that succeeds none"

echo "== a SQL Server request with the installed program (TDS test server)"
start_tds_server <<'JSON'
{"users": {"kestrel": "tds-pw"},
 "procedures": {"_GetCustomerID": {
   "result_sets": [{"columns": [{"name": "found", "type": "int"}], "rows": [[1]]}],
   "outputs": ["CUST-77"]}}}
JSON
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
! wine reg query "$event_key" >/dev/null 2>&1 || fail "the event source is left after uninstall"
! wine reg query "$environment_key" /v Path 2>/dev/null | grep -qi 'Program Files\\Kestrelbatch' ||
  fail "the PATH entry is left after uninstall"
[ -s "$state/journal.jsonl" ] && [ -s "$state/Kestrelbatch.log" ] ||
  fail "uninstall removed the state folder's log or journal"
rm -rf "$state"
wine reg query "$settings_key" /v Server >/dev/null 2>&1 ||
  fail "uninstall removed the machine's settings key"
rm -f "$build/Kestrelbatch-$newer-x64.msi" "$build/Kestrelbatch-$newer-x64.zip"
rm -rf "$build/package/Kestrelbatch-$newer-x64"
cmp -s "$work/installed.key" "$login_key" || fail "uninstall removed the scramble key"
rm -f "$login_key"
echo "ok: the installed files, the event source and the PATH entry are gone; the settings key, the scramble key and the state stay"
