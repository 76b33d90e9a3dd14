#!/bin/sh
# KestrelLogin's answers that need no display, and the state it leaves its
# process in. Usage: login_command_line_test.sh PROGRAM GUARD_LIBRARY
#  - --help (and -h) print the options and exit 0 without any display;
#  - the process cannot be dumped (the guard library, preloaded, reports
#    PR_GET_DUMPABLE and the core-file limit as the program ends).
set -u
program=$1
guard=$2
fail() {
  echo "FAIL: $*"
  exit 1
}

for option in --help -h; do
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" "$option" 2>&1)
  status=$?
  [ "$status" -eq 0 ] || fail "$option without a display exited $status: $out"
  case $out in
    *--key-file*) ;;
    *) fail "$option printed no help: $out" ;;
  esac
done

report=$(mktemp)
trap 'rm -f "$report"' EXIT
(ulimit -c unlimited 2>/dev/null
 ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=$guard KESTREL_GUARD_REPORT=$report \
   "$program" --help >/dev/null 2>&1) || fail "--help under the guard library failed"
[ "$(cat "$report")" = "dumpable=0 core=0" ] || fail "process left as: $(cat "$report")"
echo "ok"
