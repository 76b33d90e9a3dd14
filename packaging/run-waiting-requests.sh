#!/bin/sh
# Answers every request waiting in FOLDER: each NAME.in without a NAME.out
# newer than it, one Kestrelbatch run each, one after the other. For a cron
# job that polls a request folder:
#
#   * * * * * kestrelbatch /opt/kestrelbatch/libexec/kestrelbatch/run-waiting-requests.sh /srv/requests
#
# Exits 1 when a run failed and KESTRELBATCH_EXIT_STATUS=outcome is set (see
# Kestrelbatch(1)), else 0. A request whose name holds a space is skipped:
# the program's own command line would split it.
set -u
folder=${1:?usage: run-waiting-requests.sh FOLDER}
program=${KESTRELBATCH_PROGRAM:-Kestrelbatch}
status=0
for request in "$folder"/*.in; do
  [ -f "$request" ] || continue
  name=${request##*/}
  name=${name%.in}
  case $name in *' '*) continue ;; esac
  # Answered already: its response is newer than the request.
  [ -n "$(find "$folder/$name.out" -prune -newer "$request" 2>/dev/null)" ] && continue
  "$program" "$name" "$folder" || status=1
done
exit "$status"
