#!/bin/sh
# Runs the read-only-store cases as an unprivileged user: root ignores
# permission bits, so under root those rows skip themselves. Here, under
# root, they are run again as nobody (uid 65534) through setpriv.
# Usage: login_unprivileged_test.sh STORE_TEST FRM_TEST
set -u
store_test=$1
frm_test=$2
run() { "$@"; }
if [ "$(id -u)" -eq 0 ]; then
  if ! command -v setpriv >/dev/null 2>&1; then
    echo "running as root without setpriv: unprivileged cases skipped"
    exit 77
  fi
  run() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
  if ! run test -x "$store_test" || ! run test -x "$frm_test"; then
    echo "the test programs are not reachable by uid 65534: unprivileged cases skipped"
    exit 77
  fi
fi
status=0
run "$store_test" refusingStoreThrows || status=1
run "$frm_test" saveFailures || status=1
exit $status
