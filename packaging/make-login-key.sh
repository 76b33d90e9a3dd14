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

# The key tool beside this script makes the key, as it does on Windows: the
# one maker. It puts the key in place whole, readable by root alone, and
# never changes a key that is there.
made=$("$(dirname "$0")/make-login-key" ${KEY_SOURCE:+--from "$KEY_SOURCE"} "$key_file")
case $made in
  "made the key "*) ;;
  *)
    echo "$made"
    exit 0
    ;;
esac
chown "root:$group" "$key_file"
chmod 0640 "$key_file"
echo "made the key $key_file (0640 root:$group)"
