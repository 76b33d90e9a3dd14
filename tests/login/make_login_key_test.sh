#!/bin/sh
# The key tool as an administrator runs it:
#   make_login_key_test.sh MAKE_LOGIN_KEY
# a new key beside the program (or where the variable names), a key kept,
# a shared key copied, and each refusal with its exit code and nothing made.
set -eu
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
valid_key() { LC_ALL=C grep -Eqx '[[:print:]]{8}' "$1"; }

cp "$tool" "$work/make-login-key"
unset KESTREL_LOGIN_KEY_FILE

out=$("$work/make-login-key") || fail "first run exited with $?"
[ "$out" = "made the key $work/KestrelLogin.key" ] || fail "first run said: $out"
valid_key "$work/KestrelLogin.key" || fail "not a key: $(cat "$work/KestrelLogin.key")"
cp "$work/KestrelLogin.key" "$work/first"
out=$("$work/make-login-key") || fail "second run exited with $?"
[ "$out" = "kept the existing key $work/KestrelLogin.key" ] || fail "second run said: $out"
cmp -s "$work/first" "$work/KestrelLogin.key" || fail "the existing key changed"
echo "ok: made once beside the program, then kept"

KESTREL_LOGIN_KEY_FILE=$work/named.key "$work/make-login-key" >/dev/null
valid_key "$work/named.key" || fail "no key where the variable names"
printf 'SHARED#1\r\n' >"$work/shared.key"
"$work/make-login-key" --from "$work/shared.key" "$work/copy.key" >/dev/null
[ "$(cat "$work/copy.key")" = "SHARED#1" ] || fail "copied key: $(cat "$work/copy.key")"
echo "ok: the variable's path, and a shared key copied"

# Each refusal: its exit code, a message, and no key made.
refused() {
  code=$1
  shift
  rm -f "$work/refused.key"
  if "$work/make-login-key" "$@" >/dev/null 2>"$work/stderr"; then fail "$*: accepted"; else status=$?; fi
  [ "$status" = "$code" ] || fail "$*: exit $status, not $code"
  [ -s "$work/stderr" ] || fail "$*: nothing said"
  [ ! -e "$work/refused.key" ] || fail "$*: a key was made"
}
printf 'too short\n' >"$work/bad.key"
refused 1 --from "$work/bad.key" "$work/refused.key"
refused 1 --from "$work/absent.key" "$work/refused.key"
refused 1 --from "$work" "$work/refused.key"
refused 1 "$work/no-such-folder/refused.key"
refused 2 --bogus "$work/refused.key"
refused 2 "$work/refused.key" "$work/second.key"
refused 2 --from
grep -q 'SHARED\|too short' "$work/stderr" && fail "a key's text was shown"
echo "ok: refusals"
