#!/bin/sh
# Makes the login dialog's scramble key of this machine, unless there is one:
# one line of 8 printable ASCII characters in KEY_FILE (default
# /etc/opt/kestrelbatch-login/KestrelLogin.key), owned by root, readable by
# the group kestrelbatch-login (when it exists) and by no one else. The
# dialog's users need to read it to save and read back their passwords; other
# accounts have no use for it.
#
#   make-login-key.sh [KEY_FILE]
#   KEY_SOURCE=FILE make-login-key.sh [KEY_FILE]   copy a key that machines share
#
# An existing key is never changed: passwords saved with it would no longer read.
set -eu

key_file=${1:-/etc/opt/kestrelbatch-login/KestrelLogin.key}
group=kestrelbatch-login
getent group "$group" >/dev/null || group=root

if [ -e "$key_file" ]; then
  echo "kept the existing key $key_file"
  exit 0
fi
folder=$(dirname "$key_file")
[ -d "$folder" ] || install -d -m 0755 "$folder"

if [ -n "${KEY_SOURCE:-}" ]; then
  key=$(head -n 1 "$KEY_SOURCE")
else
  # 8 characters drawn from the set the Windows key tool draws from
  # (src/login/scramble_key_file.h): letters, digits and signs an
  # administrator can copy by hand.
  key=$(head -c 4096 /dev/urandom | LC_ALL=C tr -dc 'A-Za-z0-9!#%()*+,./:=?@_{}~-' | head -c 8)
fi
if ! printf '%s' "$key" | LC_ALL=C grep -Eqx '[[:print:]]{8}'; then
  echo "$0: a key is 8 printable ASCII characters" >&2
  exit 1
fi

temporary=$(mktemp "$folder/.KestrelLogin.key.XXXXXX")
trap 'rm -f "$temporary"' EXIT
printf '%s\n' "$key" >"$temporary"
chown "root:$group" "$temporary"
chmod 0640 "$temporary"
mv "$temporary" "$key_file"
trap - EXIT
echo "made the key $key_file (0640 root:$group)"
