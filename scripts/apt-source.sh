#!/bin/sh
# Prints the address of this machine's own apt source for a Debian release:
# the first "deb" source whose suite is SUITE, from sources.list, then the
# one-line *.list files, then the deb822 *.sources files of sources.list.d.
# Fails, saying where it looked, when no source serves SUITE: what the
# package test's scratch root and the Windows build's SQLite source are
# fetched from is only a source this machine already trusts, never an address
# written here.
#
#   apt-source.sh SUITE [APT_DIR]      (APT_DIR: default /etc/apt)
set -eu
suite=$1
apt_dir=${2:-/etc/apt}

for file in "$apt_dir/sources.list" "$apt_dir"/sources.list.d/*.list; do
  [ -f "$file" ] || continue
  # deb [option=value ...] URI SUITE COMPONENT...
  uri=$(awk -v suite="$suite" '
    $1 != "deb" { next }
    {
      i = 2
      if ($i ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
      if ($(i + 1) == suite) { print $i; exit }
    }' "$file")
  [ -z "$uri" ] || { echo "$uri"; exit 0; }
done

for file in "$apt_dir"/sources.list.d/*.sources; do
  [ -f "$file" ] || continue
  # One stanza a paragraph: Types, URIs, Suites (each a list), Enabled.
  uri=$(awk -v suite="$suite" '
    function has(list, word,   n, i, items) {
      n = split(list, items, /[ \t]+/)
      for (i = 1; i <= n; i++) if (items[i] == word) return 1
      return 0
    }
    function field(line) { sub(/^[^:]*:[ \t]*/, "", line); return line }
    BEGIN { RS = ""; FS = "\n" }
    {
      types = ""; uris = ""; suites = ""; enabled = "yes"
      for (i = 1; i <= NF; i++) {
        if ($i ~ /^#/) continue
        if (tolower($i) ~ /^types:/) types = field($i)
        else if (tolower($i) ~ /^uris:/) uris = field($i)
        else if (tolower($i) ~ /^suites:/) suites = field($i)
        else if (tolower($i) ~ /^enabled:/) enabled = tolower(field($i))
      }
      if (enabled != "no" && has(types, "deb") && has(suites, suite) && uris != "") {
        split(uris, first, /[ \t]+/)
        print first[1]
        exit
      }
    }' "$file")
  [ -z "$uri" ] || { echo "$uri"; exit 0; }
done

echo "$0: no apt source of this machine serves $suite (looked in $apt_dir/sources.list" \
  "and $apt_dir/sources.list.d/*.list, *.sources); add one for $suite" >&2
exit 1
