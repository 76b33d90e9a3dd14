#!/usr/bin/env bash
# Builds the Debian packages (kestrelbatch and kestrelbatch-login) in their own
# Release build, checks their control fields, file lists and lintian's
# verdict, then runs their whole life in a scratch Debian root (a minimal
# bookworm made by debootstrap, cached in the build folder) through chroot:
# install of the previous version, a request as the account, the probe and
# the metrics, upgrade, the dialog's package, remove, purge; checks that a
# purge leaves nothing of the installation but the locked account, and
# measures the service template's exposure (systemd-analyze security).
#
#   tests/package/package_test.sh [BUILD_DIR]     (default: build-package)
#
# Needs root (chroot, mount) and, the first time, an apt source of this
# machine that serves bookworm (scripts/apt-source.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$PWD
build=${1:-build-package}
started=$SECONDS

cmake -C cmake/debian-package.cmake -S . -B "$build" -G Ninja -DKESTREL_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
build=$(cd "$build" && pwd)
version=$(sed -n 's/^project(Kestrelbatch VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
package_version=$version-1  # with the packaging's revision
previous_version=0.9.0  # the same programs as an older package: the upgrade path
arch=$(dpkg --print-architecture)
rm -rf "$build/package" "$build/package-previous"
(cd "$build" && cpack -G DEB >/dev/null &&
  cpack -G DEB -R "$previous_version" -D CPACK_OUTPUT_FILE_PREFIX="$build/package-previous" >/dev/null)

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

deb=$build/package/kestrelbatch_${package_version}_$arch.deb
login_deb=$build/package/kestrelbatch-login_${package_version}_$arch.deb
previous_deb=$build/package-previous/kestrelbatch_${previous_version}-1_$arch.deb
for file in "$deb" "$login_deb" "$previous_deb"; do
  [ -f "$file" ] || { ls "$build/package" "$build/package-previous" >&2; echo "FAIL: no package $file" >&2; exit 1; }
done
echo "packages: $deb $login_deb"

# --- The packages as files -------------------------------------------------

# Control fields: the run-time libraries, the driver manager, adduser for the
# account, FreeTDS only recommended; Qt only for the dialog; nothing from the
# build or test stack.
field() { dpkg-deb -f "$1" "$2"; }
[ "$(field "$deb" Package)" = kestrelbatch ] || fail "Package: $(field "$deb" Package)"
[ "$(field "$deb" Version)" = "$package_version" ] || fail "Version: $(field "$deb" Version)"
[ "$(field "$login_deb" Package)" = kestrelbatch-login ] || fail "Package: $(field "$login_deb" Package)"
depends=$(field "$deb" Depends)
login_depends=$(field "$login_deb" Depends)
has() { grep -Eq "(^|, )$2( |,|$)" <<<"$1"; }
for needed in unixodbc adduser libsqlite3-0 libnettle8 libodbc2 libc6; do
  has "$depends" "$needed" || fail "kestrelbatch Depends lacks $needed: $depends"
done
for needed in libqt6widgets6 libqt6core6 adduser; do
  has "$login_depends" "$needed" || fail "kestrelbatch-login Depends lacks $needed: $login_depends"
done
[ "$(field "$deb" Recommends)" = "tdsodbc, logrotate" ] || fail "Recommends: $(field "$deb" Recommends)"
if grep -Eiq 'qt|libgl|x11' <<<"$depends"; then fail "kestrelbatch pulls in the dialog's libraries: $depends"; fi
if grep -Eiq -- '-dev|gtest|gmock|benchmark|clang|xvfb|python|cmake|ninja' <<<"$depends, $login_depends"; then
  fail "Depends pulls in build or test packages: $depends / $login_depends"
fi
control_files=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed -n 's|^\./\(.\)|\1|p' | sort | tr '\n' ' ')
[ "$control_files" = "conffiles control md5sums postinst postrm " ] ||
  fail "kestrelbatch control files: $control_files"

# The file lists: programs under /opt/kestrelbatch; links, manuals, Debian's
# documents and the log rotation where Debian looks for them; no key, no
# machine or test files.
listing() { dpkg-deb -c "$1" | awk '{ if ($(NF-1) == "->") print $(NF-2); else print $NF }' | sed 's|^\./|/|'; }
list=$(listing "$deb")
login_list=$(listing "$login_deb")
expected=(
  /opt/kestrelbatch/bin/Kestrelbatch
  /opt/kestrelbatch/bin/kestrel-sandbox
  /opt/kestrelbatch/libexec/kestrelbatch/register-odbc-driver.sh
  /opt/kestrelbatch/libexec/kestrelbatch/run-waiting-requests.sh
  /opt/kestrelbatch/libexec/kestrelbatch/demo.sh
  /opt/kestrelbatch/share/doc/kestrelbatch/README.md
  /opt/kestrelbatch/share/doc/kestrelbatch/sandbox-desk.md
  /opt/kestrelbatch/share/doc/kestrelbatch/requests.md
  /opt/kestrelbatch/share/doc/kestrelbatch/operations.md
  /opt/kestrelbatch/share/doc/kestrelbatch/samples/ticket-create.in
  /opt/kestrelbatch/share/doc/kestrelbatch/samples/ticket-create.out
  /opt/kestrelbatch/share/doc/kestrelbatch/examples/logrotate.kestrelbatch
  /opt/kestrelbatch/share/doc/kestrelbatch/examples/Kestrelbatch.reg.example
  /opt/kestrelbatch/share/doc/kestrelbatch/examples/kestrelbatch@.service
  /opt/kestrelbatch/share/doc/kestrelbatch/examples/kestrelbatch-metrics.service
  /opt/kestrelbatch/share/doc/kestrelbatch/examples/kestrelbatch-metrics.timer
  /usr/bin/Kestrelbatch
  /usr/bin/kestrel-sandbox
  /usr/share/man/man1/Kestrelbatch.1.gz
  /usr/share/man/man1/kestrel-sandbox.1.gz
  /usr/share/doc/kestrelbatch/copyright
  /usr/share/doc/kestrelbatch/changelog.Debian.gz
  /usr/share/lintian/overrides/kestrelbatch
  /etc/logrotate.d/kestrelbatch
  /lib/systemd/system/kestrelbatch@.service
)
login_expected=(
  /opt/kestrelbatch/bin/KestrelLogin
  /opt/kestrelbatch/bin/KestrelLogin.key
  /opt/kestrelbatch/libexec/kestrelbatch/make-login-key.sh
  /opt/kestrelbatch/libexec/kestrelbatch/make-login-key
  /usr/bin/KestrelLogin
  /usr/share/man/man1/KestrelLogin.1.gz
  /usr/share/doc/kestrelbatch-login/copyright
  /usr/share/doc/kestrelbatch-login/changelog.Debian.gz
  /usr/share/lintian/overrides/kestrelbatch-login
)
check_list() {  # check_list PACKAGE LISTING EXPECTED...
  local package=$1 files=$2 path
  shift 2
  for path in "$@"; do grep -qx -- "$path" <<<"$files" || fail "missing from $package: $path"; done
  local files_only extra
  files_only=$(grep -v '/$' <<<"$files")
  extra=$(grep -vxF -f <(printf '%s\n' "$@") <<<"$files_only" |
    grep -v '^/opt/kestrelbatch/share/doc/kestrelbatch/samples/' || true)
  [ -z "$extra" ] || fail "unexpected in $package: $extra"
}
check_list kestrelbatch "$list" "${expected[@]}"
check_list kestrelbatch-login "$login_list" "${login_expected[@]}"
if grep -q KestrelLogin <<<"$list"; then fail "the dialog is in kestrelbatch"; fi
# The dialog's key is a link to the machine's own key, never a key.
key_entry=$(dpkg-deb -c "$login_deb" | grep 'KestrelLogin.key' || true)
grep -q '^l.* -> /etc/opt/kestrelbatch-login/KestrelLogin.key$' <<<"$key_entry" ||
  fail "the package carries a key, not the link to the machine's key: $key_entry"

unpacked=$build/unpacked
rm -rf "$unpacked"
dpkg-deb -x "$deb" "$unpacked"
dpkg-deb -x "$login_deb" "$unpacked"
for program in Kestrelbatch kestrel-sandbox KestrelLogin; do
  if readelf -S "$unpacked/opt/kestrelbatch/bin/$program" | grep -Eq '\.symtab|\.debug_'; then fail "$program is not stripped"; fi
  if readelf -d "$unpacked/opt/kestrelbatch/bin/$program" | grep -Eq 'RPATH|RUNPATH'; then fail "$program carries a library path"; fi
done
# What the request processor loads at every start: the C++ runtime is built
# in, SQLite is loaded when a desk is opened, the maths library not at all.
needed=$(readelf -d "$unpacked/opt/kestrelbatch/bin/Kestrelbatch" |
  sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' | tr '\n' ' ')
for library in libstdc++.so.6 libm.so.6 libsqlite3.so.0; do
  case " $needed" in *" $library "*) fail "Kestrelbatch loads $library at every start: $needed" ;; esac
done
for page in Kestrelbatch kestrel-sandbox KestrelLogin; do
  header=$(zcat "$unpacked/usr/share/man/man1/$page.1.gz" | grep '^\.TH' || true)
  grep -q "^\.TH \"$page\" \"1\" .* \"Kestrelbatch $version\"" <<<"$header" ||
    fail "$page.1.gz: no manual page with the version in its footer: $header"
done
[ "$(readlink "$unpacked/usr/bin/Kestrelbatch")" = /opt/kestrelbatch/bin/Kestrelbatch ] ||
  fail "/usr/bin/Kestrelbatch links to $(readlink "$unpacked/usr/bin/Kestrelbatch")"

# The service template: hardened below an exposure of 2.0 as systemd rates
# it without a running manager.
unit=$unpacked/lib/systemd/system/kestrelbatch@.service
exposure=$(systemd-analyze security --offline=true "$unit" 2>/dev/null |
  sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
[ -n "$exposure" ] || fail "systemd-analyze security gave no exposure for $unit"
awk -v e="${exposure:-99}" 'BEGIN { exit !(e <= 2.0) }' || fail "kestrelbatch@.service exposure $exposure, above 2.0"
grep -q '^Documentation=man:Kestrelbatch(1)' "$unit" || fail "the unit names no documentation"
systemd-analyze verify --man=no "$unit" >/dev/null 2>&1 ||
  echo "note: systemd-analyze verify: $(systemd-analyze verify --man=no "$unit" 2>&1 | head -3)"

# Lintian: no error or warning that is not overridden with its reason.
lintian_status=0
lintian_output=$(lintian --fail-on error,warning --tag-display-limit 0 "$deb" "$login_deb" 2>&1) ||
  lintian_status=$?
lintian_output=$(grep -v 'running with root privileges' <<<"$lintian_output" || true)
[ "$lintian_status" -eq 0 ] || fail "lintian: $lintian_output"
[ -z "$lintian_output" ] || echo "lintian: $lintian_output"

# --- The packages' life in a scratch Debian root ---------------------------

# A minimal bookworm with what the packages depend on and man; made once by
# debootstrap and kept as a tarball in the build folder.
base_tarball=$build/scratch-root.tar
base_packages=adduser,unixodbc,libsqlite3-0,libnettle8,libqt6widgets6,man-db
if [ ! -f "$base_tarball" ] || [ "$(cat "$base_tarball.packages" 2>/dev/null)" != "$base_packages" ]; then
  bootstrap=$build/scratch-bootstrap
  rm -rf "$bootstrap"
  # Only from a source this machine's apt already uses: none, no root.
  mirror=$(scripts/apt-source.sh bookworm)
  echo "making the scratch root (debootstrap, once) from $mirror"
  debootstrap --variant=minbase --include="$base_packages" bookworm "$bootstrap" "$mirror" \
    >"$build/scratch-bootstrap.log" 2>&1 || { tail "$build/scratch-bootstrap.log" >&2; exit 1; }
  rm -rf "$bootstrap"/var/cache/apt/archives/*.deb
  tar -C "$bootstrap" -cf "$base_tarball" .
  echo "$base_packages" >"$base_tarball.packages"
  rm -rf "$bootstrap"
fi
root=$build/scratch-root
remove_root() {
  umount "$root/proc" 2>/dev/null || true
  rm -rf "$root"
}
trap 'remove_root; rm -rf "$unpacked"' EXIT
remove_root
mkdir "$root"
tar -C "$root" -xf "$base_tarball"
# debootstrap's own record names the folder the root was made in; it is no
# log of the installation's, which the last check below reads.
rm -f "$root/var/log/bootstrap.log"
mount -t proc proc "$root/proc"
cp "$deb" "$login_deb" "$previous_deb" "$root/tmp/"

# in_root COMMAND...: runs in the scratch root with a clean environment.
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 "$@"; }
# as_account COMMAND...: the same, as the account that runs requests.
as_account() { in_root runuser -u kestrelbatch -- "$@"; }
# The scratch root's files apart from the package manager's own records and
# the temporary files: what an installation may leave behind. (Only files
# added count: dpkg itself removes /opt when its last package goes.)
snapshot() {
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./tmp -o -path ./run -o -path ./var/lib/dpkg \
    -o -path ./var/cache -o -path ./var/log/dpkg.log -o -path ./var/log/alternatives.log \
    -o -path ./var/lib/man-db -o -name '*-' \) -prune -o -print | sort)
}
mode_of() { in_root stat -c '%a %U:%G' "$1" 2>/dev/null || echo missing; }
dpkg_quiet() { in_root dpkg "$@" >"$build/dpkg.log" 2>&1 || { cat "$build/dpkg.log" >&2; return 1; }; }

before=$(snapshot)
users_before=$(cut -d: -f1 "$root/etc/passwd" "$root/etc/group" | sort | tr '\n' ' ')

# What the first packages' layout left beside the programs: settings naming a
# relative sandbox desk, a log, and the desk. Installing moves them into the
# installation's folders, where the relative desk is still found.
password="package-test-login"
user_password="package-test-user"
old=$root/opt/kestrelbatch/bin
mkdir -p "$old"
KESTREL_SANDBOX_LOGIN_PASSWORD=$password KESTREL_SANDBOX_USER_PASSWORD=$user_password \
  "$unpacked/opt/kestrelbatch/bin/kestrel-sandbox" create "$old/desk.sqlite" >/dev/null
(
  umask 077
  printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
    '[HKEY_LOCAL_MACHINE\Software\Larkmoor Software, Inc.\Pellanor\1.0\Settings\DB]' \
    '"User"="kestrel"' "\"Password\"=\"$password\"" '"Server"="sandbox:desk.sqlite"' >"$old/Kestrelbatch.reg"
  echo "a line of the old log" >"$old/Kestrelbatch.log"
)
settings_sum=$(md5sum <"$old/Kestrelbatch.reg")

# Install the previous version: the account, the folders, the settings.
dpkg_quiet -i "/tmp/$(basename "$previous_deb")" || fail "installing $previous_version"
for moved in Kestrelbatch.reg Kestrelbatch.log desk.sqlite; do
  [ ! -e "$old/$moved" ] || fail "the install left $moved beside the programs"
done
[ "$(md5sum <"$root/etc/opt/kestrelbatch/Kestrelbatch.reg" 2>/dev/null)" = "$settings_sum" ] ||
  fail "the settings left beside the programs were not moved to /etc/opt/kestrelbatch"
[ "$(mode_of /var/opt/kestrelbatch/desk.sqlite)" = "600 kestrelbatch:kestrelbatch" ] ||
  fail "desk moved to /var/opt/kestrelbatch: $(mode_of /var/opt/kestrelbatch/desk.sqlite)"
grep -q "a line of the old log" "$root/var/log/kestrelbatch/Kestrelbatch.log" 2>/dev/null ||
  fail "the log left beside the programs was not moved to /var/log/kestrelbatch"
account=$(in_root getent passwd kestrelbatch || true)
IFS=: read -r _ _ uid _ _ home shell <<<"$account"
[ -n "$account" ] || fail "no account kestrelbatch"
[ "${uid:-0}" -lt 1000 ] || fail "kestrelbatch is not a system account: uid $uid"
[ "$shell" = /usr/sbin/nologin ] || fail "kestrelbatch has a login shell: $shell"
case $home in /home/*) fail "kestrelbatch has its home in /home: $home" ;; esac
[ -n "$(in_root getent group kestrelbatch)" ] || fail "no group kestrelbatch"
while read -r path want; do
  [ "$(mode_of "$path")" = "$want" ] || fail "$path: $(mode_of "$path"), not $want"
done <<'MODES'
/etc/opt/kestrelbatch 750 root:kestrelbatch
/etc/opt/kestrelbatch/Kestrelbatch.reg 640 root:kestrelbatch
/var/log/kestrelbatch 2750 kestrelbatch:adm
/var/log/kestrelbatch/Kestrelbatch.log 640 kestrelbatch:adm
/var/opt/kestrelbatch 750 kestrelbatch:kestrelbatch
MODES
in_root runuser -u nobody -- cat /etc/opt/kestrelbatch/Kestrelbatch.reg >/dev/null 2>&1 &&
  fail "another account reads the settings"
[ "$(in_root readlink -f /usr/bin/Kestrelbatch)" = /opt/kestrelbatch/bin/Kestrelbatch ] ||
  fail "Kestrelbatch is not on PATH through /usr/bin"
[ "$(in_root man -w Kestrelbatch 2>&1)" = /usr/share/man/man1/Kestrelbatch.1.gz ] ||
  fail "man Kestrelbatch: $(in_root man -w Kestrelbatch 2>&1)"
in_root man -w kestrel-sandbox >/dev/null 2>&1 || fail "man kestrel-sandbox finds no page"

# The operator's first steps, as README's "Install on a server" gives them,
# all by the commands on PATH: the account makes a desk in the state folder;
# the self-check and a request with the settings (moved in above) that name
# a desk by a relative path.
as_account env KESTREL_SANDBOX_LOGIN_PASSWORD=$password KESTREL_SANDBOX_USER_PASSWORD=$user_password \
  kestrel-sandbox create /var/opt/kestrelbatch/second.sqlite >/dev/null || fail "kestrel-sandbox create as the account"
[ "$(mode_of /var/opt/kestrelbatch/second.sqlite)" = "600 kestrelbatch:kestrelbatch" ] ||
  fail "desk made by the account: $(mode_of /var/opt/kestrelbatch/second.sqlite)"
check_status=0
check=$(as_account Kestrelbatch --check 2>&1) || check_status=$?
[ "$check_status" -eq 0 ] || { echo "$check" >&2; fail "--check as the account exited $check_status"; }
grep -qx 'A request could run.' <<<"$check" || fail "--check: no request could run"
# The package's own modes are what the check calls right.
if grep -q 'WARN' <<<"$check"; then fail "--check warns on a fresh install: $(grep -A1 WARN <<<"$check")"; fi
# Started through the /usr/bin link, the program knows its own folder by its
# real path; the desk is the state folder's.
for path in /etc/opt/kestrelbatch/Kestrelbatch.reg /var/log/kestrelbatch/Kestrelbatch.log \
  /opt/kestrelbatch/bin /var/opt/kestrelbatch/desk.sqlite; do
  grep -qF "$path" <<<"$check" || fail "--check does not name $path"
done
mkdir -p "$root/srv/requests"
in_root chown kestrelbatch:kestrelbatch /srv/requests
printf '%s\r\n' 'REQUEST_TYPE|1|1|REQUEST_PROBLEM' 'REQUEST_METHOD|1|1|REQUEST_ADD' \
  'REQUEST_OBJECT_CID|1|1|0001' 'REQUEST_OBJECT_ID|1|1|1' 'REQUEST_USER_ID|1|1|demo' \
  "REQUEST_PASSWORD|1|1|$user_password" 'REQUEST_SYSTEM|1|1|WEBSHOP' 'REQUEST_COMPONENT|1|1|HTTPD' \
  'REQUEST_ITEM|1|1|web-01' 'REQUEST_MODULE|1|1|TLS' 'REQUEST_PROBLEM_CODE|1|1|SW01' \
  'REQUEST_PROBLEM_TYPE|1|1|INCIDENT' 'REQUEST_SEVERITY|1|1|2' 'REQUEST_DESCRIPTION|1|1|from the package test' \
  >"$root/srv/requests/create.in"
as_account Kestrelbatch create /srv/requests
response=$(tr -d '\r' <"$root/srv/requests/create.out" 2>/dev/null || true)
grep -qx 'REQUEST_RETURN_CODE|1|1|0' <<<"$response" || fail "ticket create as the account: $response"
grep -q ' - Kestrelbatch.exe started\.' "$root/var/log/kestrelbatch/Kestrelbatch.log" 2>/dev/null ||
  fail "no log in /var/log/kestrelbatch"
# The run journal, by the package's default, one record per run.
journal=$root/var/log/kestrelbatch/journal.jsonl
grep -q '"request_name":"create".*"response_written":true' "$journal" 2>/dev/null ||
  fail "no journal record of the ticket create in /var/log/kestrelbatch/journal.jsonl"
[ "$(stat -c '%a %G' "$journal")" = "640 adm" ] || fail "journal mode $(stat -c '%a %G' "$journal")"
# A log reader (adm) reads the log and the journal, never the settings.
in_root useradd --system --no-create-home --groups adm package-monitor
in_root runuser -u package-monitor -- cat /var/log/kestrelbatch/journal.jsonl >/dev/null 2>&1 ||
  fail "a member of adm cannot read the journal"
in_root runuser -u package-monitor -- cat /etc/opt/kestrelbatch/Kestrelbatch.reg >/dev/null 2>&1 &&
  fail "a member of adm reads the settings"
# The metrics, as the log reader; the probe, as the account.
metrics=$(in_root runuser -u package-monitor -- Kestrelbatch --metrics 2>&1) || fail "--metrics as a log reader: $metrics"
grep -q '^kestrelbatch_runs_total{outcome="succeeded"} [1-9]' <<<"$metrics" || fail "--metrics counts no run: $metrics"
in_root userdel package-monitor
probe_status=0
probe=$(as_account Kestrelbatch --probe 2>&1) || probe_status=$?
[ "$probe_status" -eq 0 ] || fail "--probe as the account exited $probe_status: $(head -1 <<<"$probe")"
grep -q '^KESTRELBATCH OK - a request could run; .* | failed_runs=0;' <<<"$probe" || fail "--probe: $(head -1 <<<"$probe")"
# The cron example's polling: each waiting request answered once.
cp "$root/srv/requests/create.in" "$root/srv/requests/second.in"
in_root chown kestrelbatch:kestrelbatch /srv/requests/second.in
answered_before=$(stat -c %Y "$root/srv/requests/create.out")
as_account /opt/kestrelbatch/libexec/kestrelbatch/run-waiting-requests.sh /srv/requests ||
  fail "run-waiting-requests.sh"
[ -f "$root/srv/requests/second.out" ] || fail "the polling example did not answer second.in"
[ "$(stat -c %Y "$root/srv/requests/create.out")" = "$answered_before" ] ||
  fail "the polling example answered create.in again"
# The demonstration, as the account, beside the installation's own settings.
demo=$(as_account env KESTREL_DEMO_USER_PASSWORD=package-demo /opt/kestrelbatch/libexec/kestrelbatch/demo.sh \
  /opt/kestrelbatch/bin 2>&1 || true)
answers=$(grep -c '^REQUEST_RETURN_CODE|1|1|0$' <<<"$demo" || true)
[ "$answers" -eq 9 ] || { echo "$demo" >&2; fail "demonstration: $answers of 9 requests answered 0"; }
grep -q '"Server"="sandbox:desk.sqlite"' "$root/etc/opt/kestrelbatch/Kestrelbatch.reg" ||
  fail "the demonstration changed the installation's settings"

# Upgrade: the settings, the desk and the log stay as they were.
settings_sum=$(md5sum <"$root/etc/opt/kestrelbatch/Kestrelbatch.reg")
desk_sum=$(md5sum <"$root/var/opt/kestrelbatch/desk.sqlite")
dpkg_quiet -i "/tmp/$(basename "$deb")" || fail "upgrading to $version"
# shellcheck disable=SC2016  # dpkg-query's own ${Version}
[ "$(in_root dpkg-query -W -f='${Version}' kestrelbatch)" = "$package_version" ] || fail "not upgraded"
[ "$(md5sum <"$root/etc/opt/kestrelbatch/Kestrelbatch.reg")" = "$settings_sum" ] || fail "upgrade changed the settings"
[ "$(md5sum <"$root/var/opt/kestrelbatch/desk.sqlite")" = "$desk_sum" ] || fail "upgrade changed the desk"
[ "$(mode_of /etc/opt/kestrelbatch/Kestrelbatch.reg)" = "640 root:kestrelbatch" ] || fail "upgrade changed the settings' mode"
as_account Kestrelbatch --check >/dev/null 2>&1 || fail "--check after the upgrade"

# The dialog's package: its own key, made here, readable by its group only.
dpkg_quiet -i "/tmp/$(basename "$login_deb")" || fail "installing kestrelbatch-login"
key=/etc/opt/kestrelbatch-login/KestrelLogin.key
[ "$(mode_of "$key")" = "640 root:kestrelbatch-login" ] || fail "$key: $(mode_of "$key")"
grep -Eqx '[[:print:]]{8}' "$root$key" || fail "$key is not a key of 8 printable characters"
key_sum=$(md5sum <"$root$key")
[ "$(in_root readlink -f /opt/kestrelbatch/bin/KestrelLogin.key)" = "$key" ] || fail "the dialog does not find the key"
login_version=$(in_root env QT_QPA_PLATFORM=offscreen KestrelLogin --version 2>&1 || true)
grep -q "$version" <<<"$login_version" || fail "KestrelLogin --version: $login_version"
dpkg_quiet -i "/tmp/$(basename "$login_deb")" || fail "reinstalling kestrelbatch-login"
[ "$(md5sum <"$root$key")" = "$key_sum" ] || fail "a reinstall changed the key"

# Nothing an installation writes is under /opt/kestrelbatch.
shipped=$(in_root dpkg -L kestrelbatch kestrelbatch-login | sort -u)
written=$(find "$root/opt/kestrelbatch" | sed "s|^$root||" | grep -vxF -f <(echo "$shipped") || true)
[ -z "$written" ] || fail "files under /opt/kestrelbatch that no package ships: $written"

# Remove keeps the settings, the log and the state; purge deletes them.
dpkg_quiet -r kestrelbatch-login kestrelbatch || fail "remove"
[ ! -e "$root/opt/kestrelbatch" ] || fail "remove left /opt/kestrelbatch: $(cd "$root" && find opt/kestrelbatch)"
[ ! -e "$root/usr/bin/Kestrelbatch" ] || fail "remove left /usr/bin/Kestrelbatch"
for kept in /etc/opt/kestrelbatch/Kestrelbatch.reg /var/opt/kestrelbatch/desk.sqlite \
  /var/log/kestrelbatch/Kestrelbatch.log "$key" /etc/logrotate.d/kestrelbatch; do
  [ -e "$root$kept" ] || fail "remove deleted $kept"
done
dpkg_quiet -P kestrelbatch-login kestrelbatch || fail "purge after remove"
rm -rf "$root/srv/requests"
leftover=$(comm -13 <(echo "$before") <(snapshot))
[ -z "$leftover" ] || fail "purge after remove left: $leftover"
# The account and its group stay, locked; the dialog's group goes.
users_after=$(cut -d: -f1 "$root/etc/passwd" "$root/etc/group" | sort | tr '\n' ' ')
# shellcheck disable=SC2086  # the names, one per word
[ "$users_after" = "$(printf '%s\n' $users_before kestrelbatch kestrelbatch | sort | tr '\n' ' ')" ] ||
  fail "purge: accounts and groups $users_after"
[ "$(in_root passwd -S kestrelbatch | cut -d' ' -f2)" = L ] || fail "purge left the account unlocked"
# chage lines up its answers with tabs.
account_expires() { in_root chage -l kestrelbatch | sed -n 's/^Account expires[[:space:]]*:[[:space:]]*//p'; }
expires=$(account_expires)
[ -n "$expires" ] && [ "$expires" != never ] || fail "purge left the account without an expiry"

# A direct purge of an installation that ran requests leaves nothing either.
dpkg_quiet -i "/tmp/$(basename "$deb")" "/tmp/$(basename "$login_deb")" || fail "installing again"
[ "$(account_expires)" = never ] || fail "a reinstall left the account expired"
as_account env KESTREL_DEMO_USER_PASSWORD=package-demo /opt/kestrelbatch/libexec/kestrelbatch/demo.sh \
  /opt/kestrelbatch/bin >/dev/null 2>&1 || fail "demonstration after a reinstall"
dpkg_quiet -P kestrelbatch-login kestrelbatch || fail "direct purge"
leftover=$(comm -13 <(echo "$before") <(snapshot))
[ -z "$leftover" ] || fail "direct purge left: $leftover"

named=$(grep -rl -- "$source_dir" "$root/var/log" 2>/dev/null || true)
if [ -n "$named" ]; then
  grep -rn -- "$source_dir" "$root/var/log" 2>/dev/null | head -5 >&2 || true
  fail "a log names the source tree: $named"
fi

if ((failures)); then
  echo "package test: $failures failure(s)" >&2
  exit 1
fi
echo "package test passed in $((SECONDS - started)) s: $(grep -c . <<<"$list") + $(grep -c . <<<"$login_list") entries"
echo "  kestrelbatch Depends: $depends"
echo "  kestrelbatch-login Depends: $login_depends"
