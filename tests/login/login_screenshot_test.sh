#!/bin/sh
# Starts KestrelLogin under Xvfb (QT_QPA_PLATFORM=xcb) with --screenshot and
# checks that a PNG came out. Usage: login_screenshot_test.sh PROGRAM PNG
set -u
program=$1
png=$2
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run not installed: screenshot test skipped"
  exit 77
fi
rm -f "$png"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
  "$program" --screenshot "$png" || { echo "KestrelLogin --screenshot failed"; exit 1; }
# A PNG starts with the bytes 0x89 'P' 'N' 'G'.
if [ ! -s "$png" ] || [ "$(head -c 4 "$png" | tail -c 3)" != "PNG" ]; then
  echo "no PNG written to $png"
  exit 1
fi
echo "screenshot written to $png"
