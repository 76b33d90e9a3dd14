#!/usr/bin/env bash
# Runs the demonstration of every request kind against a sandbox service desk.
#
#   scripts/demo.sh BIN_DIR
#
# BIN_DIR holds the built Kestrelbatch and kestrel-sandbox (this script builds
# nothing). It creates, ONLY when missing:
#   desk.sqlite          a sandbox desk with demonstration data, in the folder a
#                        relative "sandbox:" desk is taken from: beside the
#                        programs, or demo.sqlite in the installation's state
#                        folder (/var/opt/kestrelbatch for the package)
#   Kestrelbatch.reg     settings pointing Kestrelbatch at that desk: the file
#                        $KESTRELBATCH_REGISTRY names, else beside the programs;
#                        an installation's demo.reg in its state folder, which
#                        leaves the installation's own settings alone
# An existing settings file or desk is never overwritten or changed. In the
# package, run it as the account: runuser -u kestrelbatch -- .../demo.sh /opt/kestrelbatch/bin
#
# Passwords: nothing is built in. A new settings file gets the login "kestrel"
# with a fresh random password (the file is readable by its owner only). A new
# desk is seeded with the login and password of the settings file; its desk
# users (demo, jsmith, opsbot) get $KESTREL_DEMO_USER_PASSWORD, or else that
# same password. Ticket requests log in as "demo" with that password.
set -euo pipefail

if [ $# -ne 1 ] || [ ! -d "$1" ]; then
  echo "usage: $0 BIN_DIR   (the folder of the built Kestrelbatch)" >&2
  exit 2
fi
bin=$(cd "$1" && pwd)
exe=$bin/Kestrelbatch
tool=$bin/kestrel-sandbox

# The installation's folders, written in by the package build; empty: a
# source build, whose files lie beside the programs.
installed_log_file=""
installed_state_directory=""

state=${installed_state_directory:-$bin}
if [ -n "$installed_state_directory" ]; then
  desk=$state/demo.sqlite
  settings=${KESTRELBATCH_REGISTRY:-$state/demo.reg}
else
  desk=$state/desk.sqlite
  settings=${KESTRELBATCH_REGISTRY:-$bin/Kestrelbatch.reg}
fi
export KESTRELBATCH_REGISTRY=$settings
log=${KESTRELBATCH_LOG:-${installed_log_file:-$bin/Kestrelbatch.log}}
for program in "$exe" "$tool"; do
  [ -x "$program" ] || { echo "$0: $program is missing; build it first" >&2; exit 1; }
done

# The value of "NAME"="..." in the settings file, with \\ and \" undone.
settings_value() {
  sed -n "s/^\"$1\"=\"\\(.*\\)\"\\r\\{0,1\\}\$/\\1/p" "$settings" | head -n 1 |
    sed 's/\\\(["\\]\)/\1/g'
}

if [ ! -e "$settings" ]; then
  password=$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)
  (
    umask 077
    printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
      '[HKEY_LOCAL_MACHINE\Software\Larkmoor Software, Inc.\Pellanor\1.0\Settings\DB]' \
      '"User"="kestrel"' "\"Password\"=\"$password\"" "\"Server\"=\"sandbox:${desk##*/}\"" \
      >"$settings"
  )
  echo "created settings $settings (login kestrel, random password)"
else
  echo "using existing settings $settings"
fi
login=$(settings_value User)
login_password=$(settings_value Password)
user_password=${KESTREL_DEMO_USER_PASSWORD:-$login_password}

if [ ! -e "$desk" ]; then
  KESTREL_SANDBOX_LOGIN_PASSWORD=$login_password KESTREL_SANDBOX_USER_PASSWORD=$user_password \
    "$tool" create "$desk" --login "${login:-kestrel}"
else
  echo "using existing desk $desk"
fi

work=$(mktemp -d)  # request files hold the desk user's password: owner-only folder
trap 'rm -rf "$work"' EXIT

# run NAME TITLE LINE...: writes NAME.in from the NAME=VALUE lines (CR LF
# ended), runs Kestrelbatch on it and prints the response file.
run() {
  local name=$1 title=$2 line
  shift 2
  : >"$work/$name.in"
  for line in "$@"; do printf '%s|1|1|%s\r\n' "${line%%=*}" "${line#*=}" >>"$work/$name.in"; done
  "$exe" "$name" "$work"
  echo
  echo "=== $title ($name.out)"
  if [ -f "$work/$name.out" ]; then tr -d '\r' <"$work/$name.out"; else echo "(no response file)"; fi
}

object=(REQUEST_TYPE=REQUEST_PROBLEM REQUEST_OBJECT_CID=0001 REQUEST_OBJECT_ID=1)
user=(REQUEST_USER_ID=demo "REQUEST_PASSWORD=$user_password")
ticket=(REQUEST_SYSTEM=WEBSHOP REQUEST_COMPONENT=HTTPD REQUEST_ITEM=web-01 REQUEST_MODULE=TLS
        REQUEST_PROBLEM_CODE=SW01 REQUEST_PROBLEM_TYPE=INCIDENT)

run create "ticket create" "${object[@]}" REQUEST_METHOD=REQUEST_ADD "${user[@]}" "${ticket[@]}" \
  REQUEST_SEVERITY=2 "REQUEST_DESCRIPTION=Checkout page answers error 500 for every basket"
problem_id=$(tr -d '\r' <"$work/create.out" 2>/dev/null | sed -n 's/^REQUEST_PROBLEM_ID|1|1|//p')
problem_id=${problem_id:-PRB0000001}

run query "ticket query" "${object[@]}" REQUEST_METHOD=REQUEST_QUERY "REQUEST_PROBLEM_ID=$problem_id"
run update "ticket update" "${object[@]}" REQUEST_METHOD=REQUEST_UPDATE "${user[@]}" "${ticket[@]}" \
  "REQUEST_PROBLEM_ID=$problem_id" REQUEST_SEVERITY=1 \
  "REQUEST_DESCRIPTION=Checkout fails for all customers since 09:10"
run close "ticket close" "${object[@]}" REQUEST_METHOD=REQUEST_CLOSE "${user[@]}" "${ticket[@]}" \
  "REQUEST_PROBLEM_ID=$problem_id" REQUEST_SEVERITY=1 \
  "REQUEST_PROBLEM_SOLUTION=Expired certificate replaced; checkout works again"
run enum "enumerations" "${object[@]}" REQUEST_METHOD=REQUEST_ENUM
run customer "customer id" "${object[@]}" REQUEST_METHOD=REQUEST_CUSTOMER_ID
run configuration "system configuration" "${object[@]}" \
  REQUEST_METHOD=REQUEST_SYSTEM_CONFIGURATION REQUEST_CONFIG_GROUPNAME=NOTIFICATION
run path "object path" "${object[@]}" REQUEST_METHOD=REQUEST_OBJECT_PATH
run scim "SCIM item" "${object[@]}" REQUEST_METHOD=REQUEST_ZEM_SCIM REQUEST_SCIM_ITEM=SYSTEM

echo
echo "The run log is $log; list the desk with: $tool tickets $desk"
