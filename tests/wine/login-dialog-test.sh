#!/usr/bin/env bash
# The Win32 login dialog under Wine in a real window (Xvfb), driven with
# xdotool as a user would:
#   tests/wine/login-dialog-test.sh WINDOWS_BUILD [SCREENSHOT.png]
# (run by run-windows-tests.sh, with its WINEPREFIX and wineserver). Typing
# into the boxes and Enter saves into the per-user registry (read back with
# reg query, the password scrambled); Escape cancels and saves nothing; a
# missing key file is told before anything is typed. With SCREENSHOT.png, the
# filled-in dialog is grabbed there. Skips (77) without Xvfb or xdotool.
set -euo pipefail
: "${WINEPREFIX:?}"
build=$(realpath "$1")
screenshot=${2:-}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool not installed: dialog test skipped"; exit 77; }
done

work=$(mktemp -d)
xvfb=
dialog=
cleanup() {
  [ -n "$dialog" ] && kill "$dialog" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/wine-common.sh"

# A display of our own.
for number in $(seq 90 140); do
  [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ] && continue
  Xvfb ":$number" -screen 0 1024x768x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=:$number
  break
done
for _ in $(seq 100); do xdotool getmouseposition >/dev/null 2>&1 && break; sleep 0.1; done

readonly store='HKCU\Software\VB and VBA Program Settings\ZODOZUZarededArezozeri\DBLogin'
readonly key=KESTRELK
printf '%s\r\n' "$key" >"$work/KestrelLogin.key"
login=$build/bin/KestrelLogin.exe

# Starts the dialog with ARGS and waits for its window (a window titled TITLE).
start_dialog() {
  wine "$login" "$@" 2>"$work/stderr" &
  dialog=$!
}
window_titled() {
  timeout 60 xdotool search --sync --onlyvisible --name "^$1\$" | head -1
}
# Waits for the dialog to end (a bounded time); sets exit_code to its code.
wait_for_dialog() {
  local waited
  for waited in $(seq 600); do
    kill -0 "$dialog" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$dialog" 2>/dev/null && fail "the dialog did not end"
  exit_code=0
  wait "$dialog" || exit_code=$?
  dialog=
}
saved_value() {
  wine reg query "$store" /v "$1" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$1 *REG_SZ *//p"
}

wine reg delete "$store" /f >/dev/null 2>&1 || true

echo "== typing and Enter save"
start_dialog --key-file "$(windows_path "$work/KestrelLogin.key")"
window=$(window_titled 'Database Login') || fail "no dialog window"
[ -n "$window" ] || fail "no dialog window"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
sleep 0.5
xdotool type --delay 30 'SQL SERVER 01'
xdotool key Tab
xdotool type --delay 30 'jsmith'
xdotool key Tab
xdotool type --delay 30 '123456789'
if [ -n "$screenshot" ]; then
  sleep 0.5
  # A picture for people, not a check: a failed grab fails nothing.
  if import -window "$window" "$screenshot" 2>/dev/null ||
     { xwd -id "$window" -silent | convert xwd:- "$screenshot"; } 2>/dev/null; then
    echo "screenshot: $screenshot"
  else
    echo "no screenshot taken"
  fi
fi
xdotool key Return
wait_for_dialog
[ "$exit_code" = 0 ] || fail "Enter: exit code $exit_code, not 0 ($(cat "$work/stderr"))"
[ "$(saved_value NARVServerName)" = 'SQL SERVER 01' ] || fail "server name: $(saved_value NARVServerName)"
[ "$(saved_value NARVUserId)" = jsmith ] || fail "user id: $(saved_value NARVUserId)"
# 123456789 XOR KESTRELK, the key repeating at the ninth character.
[ "$(saved_value NARVPassword)" = 'zw``gs{sr' ] || fail "password: $(saved_value NARVPassword)"
echo "ok: saved, the password scrambled"

echo "== Escape cancels"
wine reg delete "$store" /f >/dev/null 2>&1 || true
start_dialog --key-file "$(windows_path "$work/KestrelLogin.key")"
window=$(window_titled 'Database Login') || fail "no dialog window"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
sleep 0.5
xdotool type --delay 30 'other'
xdotool key Escape
wait_for_dialog
[ "$exit_code" = 1 ] || fail "Escape: exit code $exit_code, not 1"
! wine reg query "$store" >/dev/null 2>&1 || fail "Escape saved something"
echo "ok: cancelled, nothing saved"

echo "== a missing key file is told before anything is typed"
start_dialog --key-file "$(windows_path "$work/missing.key")"
window_titled 'Database Login' >/dev/null || fail "no dialog window"
warning=$(window_titled 'Login') || fail "no warning about the key"
[ -n "$warning" ] || fail "no warning about the key"
xdotool windowactivate --sync "$warning" 2>/dev/null || xdotool windowfocus --sync "$warning"
xdotool key Return  # closes the warning
sleep 0.5
window=$(window_titled 'Database Login')
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool key Escape
wait_for_dialog
[ "$exit_code" = 1 ] || fail "Escape after the warning: exit code $exit_code, not 1"
! wine reg query "$store" >/dev/null 2>&1 || fail "saved without a key"
echo "ok: the missing key was told at once"
