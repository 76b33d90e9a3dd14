#!/bin/sh
# Runs kestrel-sandbox through its commands in a scratch folder and checks
# each exit status and the text it must show. Usage: $0 /path/to/kestrel-sandbox
set -u
tool=$1
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
failures=0

# expect STATUS PATTERN COMMAND...: runs COMMAND, checks its exit status and
# that stdout+stderr match the extended regular expression PATTERN.
expect() {
  status=$1 pattern=$2
  shift 2
  output=$("$@" 2>&1)
  actual=$?
  if [ "$actual" -ne "$status" ] || ! printf '%s\n' "$output" | grep -Eq -- "$pattern"; then
    echo "FAIL: $* -> status $actual (want $status), output:"
    printf '%s\n' "$output" | sed 's/^/    /'
    failures=$((failures + 1))
  fi
}

desk=$dir/desk.sqlite
unset KESTREL_SANDBOX_LOGIN_PASSWORD KESTREL_SANDBOX_USER_PASSWORD KESTREL_SANDBOX_PASSWORD

expect 0 'usage: kestrel-sandbox' "$tool" --help
expect 0 '^kestrel-sandbox \(Kestrelbatch\) [0-9]+\.[0-9]+\.[0-9]+$' "$tool" --version
expect 0 'usage: kestrel-sandbox add-object PATH CID ID NAME' "$tool" add-object --help
expect 0 'usage: kestrel-sandbox create PATH' "$tool" create --help
[ -e "$dir/--help" ] && { echo "FAIL: create --help made a file"; failures=$((failures + 1)); }
expect 2 'no command given' "$tool"
expect 2 "unknown command 'frobnicate'" "$tool" frobnicate "$desk"
expect 2 'usage: kestrel-sandbox create PATH' "$tool" create
expect 0 '(live, ended or expired)' "$tool" --help
# A word that starts with - is an option or a wrong command line, never a
# desk file's name; after -- it is a name.
(cd "$dir" && expect 0 'usage: kestrel-sandbox create PATH' "$tool" create -h)
(cd "$dir" && expect 2 'unknown option -x' "$tool" create -x)
(cd "$dir" && expect 2 'unknown option -h' "$tool" tickets desk.sqlite -h)
[ -e "$dir/-h" ] || [ -e "$dir/-x" ] && { echo "FAIL: an option made a file"; failures=$((failures + 1)); }
expect 2 'unknown option --force' "$tool" create "$desk" --force yes
expect 2 'no password given: set KESTREL_SANDBOX_LOGIN_PASSWORD' "$tool" create "$desk"
[ -e "$desk" ] && { echo "FAIL: create without passwords left a file"; failures=$((failures + 1)); }

export KESTREL_SANDBOX_LOGIN_PASSWORD=login-pw KESTREL_SANDBOX_USER_PASSWORD=user-pw
expect 0 'created desk' "$tool" create "$desk"
expect 1 'already exists' "$tool" create "$desk"
expect 0 'PRB0000001.*Open' "$tool" tickets "$desk"
expect 0 '^handle' "$tool" sessions "$desk"
if grep -aq 'login-pw\|user-pw' "$desk"; then
  echo "FAIL: a password is stored in the clear"; failures=$((failures + 1))
fi

expect 1 "no sandbox desk at $dir/absent.sqlite" "$tool" tickets "$dir/absent.sqlite"
printf 'not a desk\n' > "$dir/notes.txt"
expect 1 "not a sandbox desk: $dir/notes.txt" "$tool" sessions "$dir/notes.txt"
[ -e "$dir/absent.sqlite" ] && { echo "FAIL: listing created a desk"; failures=$((failures + 1)); }

expect 2 'expected on or off' "$tool" set-server-down "$desk" maybe
expect 0 'application server down' "$tool" set-server-down "$desk" on
expect 0 'application server up' "$tool" set-server-down "$desk" off

expect 2 'no password given: set KESTREL_SANDBOX_PASSWORD' "$tool" add-user "$desk" alice
KESTREL_SANDBOX_PASSWORD=alice-pw expect 0 'added desk user alice' "$tool" add-user "$desk" alice --name "Alice Example"
KESTREL_SANDBOX_PASSWORD=alice-pw expect 1 "add-user: user 'ALICE' already exists$" "$tool" add-user "$desk" ALICE
KESTREL_SANDBOX_PASSWORD=ops-pw expect 0 'added database login ops' "$tool" add-login "$desk" ops
KESTREL_SANDBOX_PASSWORD=ops-pw expect 1 "database login 'OPS' already exists$" "$tool" add-login "$desk" OPS
expect 2 'object id must be a whole number' "$tool" add-object "$desk" 0005 12x "Mail gateway"
expect 0 'added object 0005 12' "$tool" add-object "$desk" 0005 12 "Mail gateway" --customer CUST-9 --path /mail/gw-12
expect 1 'object 0005 12 already exists$' "$tool" add-object "$desk" 0005 12 "Again"
expect 1 "object CID '00055' is longer than the 4 bytes the procedures declare" \
  "$tool" add-object "$desk" 00055 12 "Too long"
expect 0 'added SCIM item SYSTEM' "$tool" add-scim "$desk" 0005 12 SYSTEM MAIL
expect 1 'SCIM item SYSTEM of object 0005 12 already exists$' "$tool" add-scim "$desk" 0005 12 SYSTEM MAIL
expect 1 'no object 0008 77 on the desk' "$tool" add-scim "$desk" 0008 77 SYSTEM MAIL
expect 0 'added configuration entry RETRIES' "$tool" add-config "$desk" ZEM RETRIES 3
expect 2 'usage: kestrel-sandbox add-config' "$tool" add-config "$desk" ZEM RETRIES

(cd "$dir" && expect 0 'created desk -h' "$tool" create -- -h)
[ -f "$dir/-h" ] || { echo "FAIL: create -- -h made no desk named -h"; failures=$((failures + 1)); }
expect 2 'object id must be a whole number: -x' "$tool" add-object "$desk" 0005 -- -x "Negative"
expect 0 'added object 0005 -12' "$tool" add-object "$desk" 0005 -12 "Negative id"

# A failed create leaves nothing behind, says why, and a retry succeeds.
# left_over FOLDER: fails when FOLDER holds anything but what `keep` names.
left_over() {
  extra=$(ls -A "$1" | grep -v -x -e "${keep:-}" || true)
  [ -z "$extra" ] || { echo "FAIL: left behind in $1: $extra"; failures=$((failures + 1)); }
}
mkdir "$dir/long"
long=$(printf 'n%.0s' $(seq 300))
expect 1 "cannot create the desk $dir/long/$long: File name too long" "$tool" create "$dir/long/$long"
expect 1 'the path is too long' "$tool" create "$dir/long/$(printf 'c%.0s' $(seq 254))"
keep='' left_over "$dir/long"
if [ "$(id -u)" -eq 0 ]; then
  # A disk that fills half-way through the desk.
  full=$dir/full
  mkdir "$full"
  if mount -t tmpfs -o size=64k tmpfs "$full" 2>/dev/null; then
    expect 1 "the disk holding the desk $full/desk.sqlite is full" "$tool" create "$full/desk.sqlite"
    keep='' left_over "$full"
    mount -o remount,size=1m "$full"
    expect 0 "created desk $full/desk.sqlite" "$tool" create "$full/desk.sqlite"
    umount "$full"
  else
    echo "skipped: no tmpfs mount here"
  fi
  # A folder another account may not write (the tool copied where it may run).
  chmod 755 "$dir" "$dir/long"
  cp "$tool" "$dir/tool-copy"
  expect 1 "cannot create the desk $dir/long/desk.sqlite: Permission denied" \
    setpriv --reuid=nobody --regid=nogroup --clear-groups "$dir/tool-copy" create "$dir/long/desk.sqlite"
  keep='' left_over "$dir/long"
else
  echo "skipped: a full disk and another account need root"
fi

# The desk holds password hashes: its owner's alone, whatever the umask.
for mask in 000 022 277; do
  (umask $mask && "$tool" create "$dir/umask-$mask.sqlite" >/dev/null)
  mode=$(stat -c %a "$dir/umask-$mask.sqlite")
  [ "$mode" = 600 ] || { echo "FAIL: desk made under umask $mask has mode $mode"; failures=$((failures + 1)); }
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
