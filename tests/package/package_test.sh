#!/usr/bin/env bash
# Builds the Debian package in its own Release build (no tests, no login
# dialog: what a server gets), checks its name, control fields and file list,
# then unpacks it into a scratch root and runs the installed programs from
# there, with no build tree in sight: the demonstration of every request kind
# on a sandbox desk, the log where KESTRELBATCH_LOG says, the version and the
# self-check.
#
#   tests/package/package_test.sh [BUILD_DIR]     (default: build-package)
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$PWD
build=${1:-build-package}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTREL_WERROR=ON \
  -DKESTREL_BUILD_LOGIN=OFF -DKESTREL_BUILD_TESTS=OFF -DKESTREL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -rf "$build/package"
(cd "$build" && cpack -G DEB >/dev/null)

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

version=$(sed -n 's/^project(Kestrelbatch VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=$build/package/kestrelbatch_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { ls "$build/package" >&2; echo "FAIL: no package $deb" >&2; exit 1; }
echo "package: $deb"

# Control fields: the run-time libraries, the driver manager, FreeTDS only
# recommended, and nothing from the build or test stack.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kestrelbatch ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
depends=$(field Depends)
for needed in unixodbc libsqlite3-0 libnettle8 libodbc2 libc6; do
  grep -Eq "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
[ "$(field Recommends)" = tdsodbc ] || fail "Recommends: $(field Recommends)"
if grep -Eiq -- '-dev|gtest|gmock|benchmark|clang|xvfb|python|qt6|cmake|ninja' <<<"$depends"; then
  fail "Depends pulls in build or test packages: $depends"
fi
[ -z "$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'postinst|preinst|conffiles|triggers')" ] ||
  fail "the package runs maintainer scripts or claims configuration files"

# The file list: the /opt layout and nothing else.
listing=$(dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|')
expected=(
  /opt/kestrelbatch/bin/Kestrelbatch
  /opt/kestrelbatch/bin/kestrel-sandbox
  /opt/kestrelbatch/libexec/kestrelbatch/register-odbc-driver.sh
  /opt/kestrelbatch/libexec/kestrelbatch/demo.sh
  /opt/kestrelbatch/share/man/man1/Kestrelbatch.1
  /opt/kestrelbatch/share/man/man1/kestrel-sandbox.1
  /opt/kestrelbatch/share/doc/kestrelbatch/README.md
  /opt/kestrelbatch/share/doc/kestrelbatch/sandbox-desk.md
  /opt/kestrelbatch/share/doc/kestrelbatch/requests.md
  /opt/kestrelbatch/share/doc/kestrelbatch/samples/ticket-create.in
  /opt/kestrelbatch/share/doc/kestrelbatch/samples/ticket-create.out
  /opt/kestrelbatch/share/doc/kestrelbatch/examples/logrotate.kestrelbatch
  /opt/kestrelbatch/share/doc/kestrelbatch/examples/Kestrelbatch.reg.example
)
for path in "${expected[@]}"; do
  grep -qx -- "$path" <<<"$listing" || fail "missing from the package: $path"
done
outside=$(grep -v -e '^/$' -e '^/opt/$' -e '^/opt/kestrelbatch/' <<<"$listing" || true)
[ -z "$outside" ] || fail "installed outside /opt/kestrelbatch: $outside"
unwanted=$(grep -E '_tests?$|/tests/|\.key$|\.scd$|\.reg$|\.log$|\.sqlite|design\.md' <<<"$listing" || true)
[ -z "$unwanted" ] || fail "test, build or machine files in the package: $unwanted"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
prefix=$root/opt/kestrelbatch
for program in Kestrelbatch kestrel-sandbox; do
  if readelf -S "$prefix/bin/$program" | grep -Eq '\.symtab|\.debug_'; then fail "$program is not stripped"; fi
  if readelf -d "$prefix/bin/$program" | grep -Eq 'RPATH|RUNPATH'; then fail "$program carries a library path"; fi
done
for page in Kestrelbatch.1 kestrel-sandbox.1; do
  grep -q '^\.TH' "$prefix/share/man/man1/$page" || fail "$page is not a manual page"
done

# The installed programs, run from the unpacked root with the build tree out
# of reach: the demonstration answers every request kind with return code 0.
demo_output=$(cd / && env -u KESTRELBATCH_REGISTRY -u KESTRELBATCH_LOG LC_ALL=C.UTF-8 \
  KESTREL_DEMO_USER_PASSWORD=package-test "$prefix/libexec/kestrelbatch/demo.sh" "$prefix/bin")
answers=$(grep -c '^REQUEST_RETURN_CODE|1|1|0$' <<<"$demo_output" || true)
[ "$answers" -eq 9 ] || { echo "$demo_output" >&2; fail "demonstration: $answers of 9 requests answered 0"; }
[ -s "$prefix/bin/Kestrelbatch.log" ] || fail "no log beside the installed executable"
[ "$(stat -c %a "$prefix/bin/Kestrelbatch.reg")" = 600 ] || fail "demo settings file is not owner-only"
if grep -rq -- "$source_dir" "$prefix/bin/Kestrelbatch.log"; then fail "the log names the source tree"; fi

# KESTRELBATCH_LOG moves the log; the request is answered the same.
requests=$root/requests
mkdir "$requests"
printf '%s\r\n' 'REQUEST_TYPE|1|1|REQUEST_PROBLEM' 'REQUEST_METHOD|1|1|REQUEST_ENUM' \
  'REQUEST_OBJECT_CID|1|1|0001' 'REQUEST_OBJECT_ID|1|1|1' >"$requests/enum.in"
mkdir "$root/var-log"
before=$(wc -l <"$prefix/bin/Kestrelbatch.log")
KESTRELBATCH_LOG=$root/var-log/Kestrelbatch.log "$prefix/bin/Kestrelbatch" enum "$requests"
head -n 1 "$requests/enum.out" | grep -q '^REQUEST_RETURN_CODE|1|1|0' || fail "enum request not answered: $(cat "$requests/enum.out")"
grep -q ' - Kestrelbatch.exe started\.' "$root/var-log/Kestrelbatch.log" || fail "KESTRELBATCH_LOG not honoured"
[ "$(wc -l <"$prefix/bin/Kestrelbatch.log")" -eq "$before" ] || fail "the run still logged beside the executable"

# The installed programs' version and self-check: the self-check reads the
# demonstration's settings, logs in to its desk and names the log file the
# run would write.
[ "$("$prefix/bin/Kestrelbatch" --version)" = "Kestrelbatch $version" ] ||
  fail "Kestrelbatch --version: $("$prefix/bin/Kestrelbatch" --version)"
[ "$("$prefix/bin/kestrel-sandbox" --version)" = "kestrel-sandbox (Kestrelbatch) $version" ] ||
  fail "kestrel-sandbox --version: $("$prefix/bin/kestrel-sandbox" --version)"
check_status=0
check=$(cd / && env -u KESTRELBATCH_REGISTRY LC_ALL=C.UTF-8 KESTRELBATCH_LOG="$root/var-log/Kestrelbatch.log" \
  "$prefix/bin/Kestrelbatch" --check) || check_status=$?
[ "$check_status" -eq 0 ] || { echo "$check" >&2; fail "--check of the installed layout exited $check_status"; }
grep -qx 'A request could run.' <<<"$check" || fail "--check: no request could run"
grep -q "log $root/var-log/Kestrelbatch.log " <<<"$check" || fail "--check does not name the KESTRELBATCH_LOG file"
grep -q "settings file $prefix/bin/Kestrelbatch.reg " <<<"$check" || fail "--check does not read the settings beside the program"

if ((failures)); then
  echo "package test: $failures failure(s)" >&2
  exit 1
fi
echo "package test passed: $(grep -c . <<<"$listing") entries, Depends: $depends"
