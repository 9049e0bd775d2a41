#!/usr/bin/env bash
# Builds the Debian packages of a build folder and checks them as a user
# would meet them: lintian and the desktop's validators find no error, the
# files are where the desktop looks for them, the commands' and the watch
# service's packages bring no GUI library, the service's unit passes
# systemd's checks, and the installed program (unpacked into a scratch root)
# started as an unprivileged user with an empty home makes its working
# folder, its nine-line settings file and DeviceFiles; a second start
# changes nothing the user edited. The program runs in a network namespace
# of its own with nothing but a loopback that is down, so that whatever its
# first start did, nothing could leave the machine.
#
# Usage: package_test.sh BUILD_FOLDER
set -euo pipefail
build="$1"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/qz-package-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
fail() { echo "FAILED: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$scratch/package" >/dev/null)
deb="$(ls "$scratch"/package/qz-explorer_*.deb)"
common="$(ls "$scratch"/package/qz-explorer-common_*.deb)"
service="$(ls "$scratch"/package/qz-explorer-watch_*.deb)"
for package in "$deb" "$common" "$service"; do
  echo "package: $(basename "$package"), $(stat -c %s "$package") bytes; depends: $(dpkg-deb -f "$package" Depends)"
done

[[ "$(dpkg-deb -f "$deb" Depends)" == *libqt6widgets6* ]] || fail "the Qt runtime is not among the window's dependencies"
# A server installs the commands and the service: no GUI library, no X, no
# session bus come with them.
for package in "$common" "$service"; do
  [[ "$(dpkg-deb -f "$package" Depends)" != *libqt6gui* && "$(dpkg-deb -f "$package" Depends)" != *libqt6widgets* &&
     "$(dpkg-deb -f "$package" Depends)" != *libqt6dbus* ]] || fail "$(basename "$package") depends on a GUI library"
done
if apt-cache show libc6 >/dev/null 2>&1; then
  # What installing the two on a server brings, all of it (recommends left out, as a server installs).
  mapfile -t wanted < <(dpkg-deb -f "$common" Depends | tr ',' '\n' | sed 's/(.*)//; s/ //g' | grep -v '^$')
  closure="$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
    --no-enhances --no-pre-depends "${wanted[@]}" adduser 2>/dev/null | grep -v '^ ' | grep -v '^<' | sort -u)"
  ! grep -qE '^(libqt6gui6|libqt6widgets6|libx11-6|libxcb1|dbus|libqt6dbus6)$' <<<"$closure" ||
    fail "a server install brings a GUI or desktop package: $(grep -E '^(libqt6gui6|libqt6widgets6|libx11-6|libxcb1|dbus|libqt6dbus6)$' <<<"$closure" | tr '\n' ' ')"
  echo "a server install (qz-explorer-common, qz-explorer-watch) brings $(wc -l <<<"$closure") packages, none of them graphical"
fi
for package in "$deb" "$common" "$service"; do
  lintian --fail-on error --suppress-tags-from-file /dev/null "$package" || fail "lintian reports errors in $(basename "$package")"
  lintian_said="$(lintian --suppress-tags-from-file /dev/null "$package" 2>&1 || true)"
  [[ "$lintian_said" != *-override* ]] || fail "lintian finds an override that does not apply: $lintian_said"
  [[ "$(dpkg-deb -f "$package" Description)" != *$'\n ;'* ]] || fail "the description's lines begin with ;"
done
[[ "$(dpkg-deb -f "$deb" Recommends)" == *xdg-utils* ]] || fail "xdg-utils (the manual, a device's web page) is not recommended"

root="$scratch/root"
for package in "$deb" "$common" "$service"; do dpkg -x "$package" "$root"; done
# What dpkg runs after unpacking the desktop's packages, on the scratch
# root: the window and the commands may bind UDP 162 (permitted, not
# effective). The service's postinst makes a system user, which is for a
# real installation: its unit is checked below.
for package in "$deb" "$common"; do
  dpkg-deb -e "$package" "$scratch/control"
  DPKG_ROOT="$root" sh "$scratch/control/postinst" configure
  rm -r "$scratch/control"
done
for program in usr/bin/qz-explorer usr/libexec/qz-explorer-window; do
  [[ "$(getcap "$root/$program")" == *cap_net_bind_service=p ]] ||
    fail "postinst did not let $program bind port 162: $(getcap "$root/$program")"
done
# The service's unit as systemd reads it (its program at the scratch root's path).
unit="$root/lib/systemd/system/qz-explorer-watch.service"
sed "s#/usr/bin/qz-explorer#$root/usr/bin/qz-explorer#" "$unit" >"$scratch/qz-explorer-watch.service"
verified="$(systemd-analyze verify --man=no "$scratch/qz-explorer-watch.service" 2>&1)" || fail "systemd-analyze verify: $verified"
[[ -z "$verified" ]] || fail "systemd-analyze verify says: $verified"
exposure="$(systemd-analyze security --offline=yes "$scratch/qz-explorer-watch.service" 2>&1 | grep -o 'Overall exposure level.*')"
echo "the service's unit: $exposure"
[[ "$exposure" =~ :\ [0-2]\.[0-9] ]] || fail "the service's unit is exposed more than it should be: $exposure"
grep -qx 'ExecStart=/usr/bin/qz-explorer --workdir /var/lib/qz-explorer watch' "$unit" || fail "the unit does not start the watcher"
app_id=net.qzexplorer.QZExplorer
for file in usr/bin/qz-explorer usr/libexec/qz-explorer-window usr/share/applications/$app_id.desktop \
            usr/share/icons/hicolor/scalable/apps/$app_id.svg usr/share/icons/hicolor/48x48/apps/$app_id.png \
            usr/share/icons/hicolor/256x256/apps/$app_id.png usr/share/metainfo/$app_id.metainfo.xml \
            usr/share/man/man1/qz-explorer.1.gz usr/share/man/ru/man1/qz-explorer.1.gz usr/share/doc/qz-explorer/copyright \
            usr/share/doc/qz-explorer-common/copyright usr/share/doc/qz-explorer-watch/copyright \
            etc/qz-explorer/QZexplorer.ini etc/qz-explorer/QZexplorer.conf \
            usr/share/qz-explorer/manual/en/index.html usr/share/qz-explorer/manual/ru/index.html \
            usr/share/qz-explorer/manual/images/manage.png; do
  [[ -f "$root/$file" ]] || fail "the package has no $file"
done
for par in "$build"/share/qz-explorer/DeviceFiles/*.par; do
  cmp -s "$par" "$root/usr/share/qz-explorer/DeviceFiles/$(basename "$par")" || fail "$(basename "$par") is not packaged"
done
desktop-file-validate "$root/usr/share/applications/$app_id.desktop" || fail "desktop-file-validate"
grep -qx 'Categories=Network;Monitor;' "$root/usr/share/applications/$app_id.desktop" || fail "categories"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$app_id.metainfo.xml" || fail "appstreamcli"
! grep -q '\.example' "$root/usr/share/metainfo/$app_id.metainfo.xml" || fail "the metainfo holds a made-up address"
grep -qx 'Comment\[ru\]=.*' "$root/usr/share/applications/$app_id.desktop" || fail "no Russian comment"

home="$scratch/home"
mkdir "$home"
chown nobody: "$home"
start_as_user() {
  local status=0
  unshare --net setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env -i HOME="$home" PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen \
    timeout 4 "$root/usr/bin/qz-explorer" >"$scratch/output" 2>&1 || status=$?
  # Still running when the time was up, as a program with a window is.
  [[ $status -eq 124 ]] || { cat "$scratch/output"; fail "the program ended by itself with status $status"; }
}
folder="$home/.local/share/qz-explorer"
start_as_user
[[ -f "$folder/QZexplorer.ini" ]] || fail "no settings file in $folder"
[[ "$(tr -cd '\n' <"$folder/QZexplorer.ini" | wc -c)" -eq 9 ]] || fail "the settings file is not nine lines"
[[ "$(stat -c %U "$folder/QZexplorer.ini")" == nobody ]] || fail "the settings file is not the user's"
for par in "$root"/usr/share/qz-explorer/DeviceFiles/*.par; do
  cmp -s "$par" "$folder/DeviceFiles/$(basename "$par")" || fail "DeviceFiles/$(basename "$par") was not seeded"
done

# The user edits a description file and a setting; then a new version of
# the package changes that file and another. The second start keeps the
# user's, and the copy the user never changed follows the installed one.
printf 'A\tExtra alarm\t1.3.6.1.4.1.98361.2.2.9.0\r\n' >>"$folder/DeviceFiles/QZ120.par"
sed -i '6s/.*/750\r/' "$folder/QZexplorer.ini"
for par in QZ120.par QZ300.par; do
  printf 'A\tNew alarm\t1.3.6.1.4.1.98361.2.2.8.0\r\n' >>"$root/usr/share/qz-explorer/DeviceFiles/$par"
done
# The history is the program's own record (it keeps what each start said).
users_files() { (cd "$folder" && find . -type f ! -name QZ300.par ! -name .installed ! -name 'QZhistory.db*' -exec sha256sum {} + | sort); }
before="$(users_files)"
start_as_user
after="$(users_files)"
[[ "$before" == "$after" ]] || { diff <(echo "$before") <(echo "$after"); fail "the second start changed the user's files"; }
cmp -s "$root/usr/share/qz-explorer/DeviceFiles/QZ300.par" "$folder/DeviceFiles/QZ300.par" ||
  fail "the upgraded QZ300.par did not reach the copy the user never changed"
# Debian 12's net.ipv4.ping_group_range, "1 0" (a new network namespace's
# too): an ordinary user has no ICMP socket, and the installed program pings
# the device it shows through /bin/ping. The pings it recorded say so (the
# end that timeout asks for with SIGTERM writes them). In the same namespace
# (ports below 1024 privileged, as on any Debian machine) the program,
# started as an ordinary user, receives traps on UDP 162 and holds no
# capability while it runs: none effective, and none permitted in any
# thread, so that no code it loads (a plugin of QT_PLUGIN_PATH) can raise it.
work="$scratch/ping-work"
mkdir -p "$work"
printf '127.0.0.14\r\n127.0.0.14\r\nfalse\r\nkelvor\r\nstranix\r\n200\r\n1\r\ntrue\r\n500\r\n' >"$work/QZexplorer.ini"
printf ';-------- Machine generated file - DO NOT EDIT !!! -----\r\n127.0.0.14\tPinged\tLab\tQZ120\tSNMP station vers. 1.06 \r\n' \
  >"$work/QZdevices.cfg"
printf '[127.0.0.14]\ntype = QZ120\nfirmware = SNMP station vers. 1.06\nname = Pinged\nlocation = Lab\n' >"$scratch/ping.lab"
chown -R nobody: "$work"
unshare --net bash -c '
  set -e
  ip link set lo up
  [[ "$(tr -s "[:space:]" " " </proc/sys/net/ipv4/ping_group_range)" == "1 0 " ]] || { echo "ping_group_range is not 1 0"; exit 3; }
  python3 "$1/tools/device_lab.py" start "$2/ping.lab" "$2/ping-lab" --devices "$3/usr/share/qz-explorer/DeviceFiles" >/dev/null
  [[ "$(cat /proc/sys/net/ipv4/ip_unprivileged_port_start)" -gt 162 ]] || { echo "port 162 is not privileged here"; exit 3; }
  setpriv --reuid=nobody --regid=nogroup --clear-groups env -i HOME="$4" PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen \
    timeout 8 "$3/usr/bin/qz-explorer" --workdir "$5" >"$2/ping-output" 2>&1 &
  program=$!
  sleep 3
  traps=""
  ss -H -lunp "sport = :162" | grep -q qz-explorer || traps+=" nothing listens on UDP 162: $(ss -H -lunp);"
  for task in /proc/$(pgrep -u nobody -f "^$3/usr/bin/qz-explorer")/task/*; do
    grep -q "^CapEff:[[:space:]]*0*$" "$task/status" || traps+=" a thread holds $(grep CapEff "$task/status");"
    grep -q "^CapPrm:[[:space:]]*0*$" "$task/status" || traps+=" a thread may raise $(grep CapPrm "$task/status");"
  done
  snmpinform -v 2c -c kelvor -r 0 -t 3 127.0.0.1:162 "" 1.3.6.1.4.1.98361.0.1 >/dev/null 2>&1 ||
    traps+=" the inform to UDP 162 was not answered;"
  status=0
  wait $program || status=$?
  python3 "$1/tools/device_lab.py" stop "$2/ping-lab" >/dev/null
  [[ $status -eq 124 ]] || { cat "$2/ping-output"; exit 4; }
  [[ -z $traps ]] || { echo "traps:$traps"; exit 5; }
' pinging "$(cd "$(dirname "$0")/../.." && pwd)" "$scratch" "$root" "$home" "$work" || fail "the ping and trap namespace run failed (see above)"
answered="$(python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute("SELECT COUNT(*) FROM ping WHERE rtt IS NOT NULL").fetchone()[0])' "$work/QZhistory.db")"
[[ "$answered" -gt 0 ]] || fail "no ping of an ordinary user was answered where ping_group_range is 1 0"
echo "pings answered through /bin/ping: $answered"
echo "traps received on UDP 162 by an ordinary user: yes"

# The watch service as its unit runs it: an ordinary user with the
# capability to bind low ports in its ambient set (AmbientCapabilities=),
# UDP 162 bound at the start and no capability left afterwards in any
# thread; an inform to 162 answered; SIGTERM ends it cleanly.
watched="$scratch/watch-work"
mkdir -p "$watched"
cp "$work/QZexplorer.ini" "$work/QZdevices.cfg" "$watched/"
chown -R nobody: "$watched"
unshare --net bash -c '
  set -e
  ip link set lo up
  python3 "$1/tools/device_lab.py" start "$2/ping.lab" "$2/watch-lab" --devices "$3/usr/share/qz-explorer/DeviceFiles" >/dev/null
  setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=+net_bind_service --ambient-caps=+net_bind_service \
    env -i PATH=/usr/bin:/bin "$3/usr/bin/qz-explorer" --workdir "$4" watch 2>"$2/watch-output" &
  program=$!
  for _ in $(seq 100); do grep -q "^Watching" "$2/watch-output" && break; sleep 0.1; done
  problems=""
  grep -q "traps on UDP 162$" "$2/watch-output" || problems+=" not listening on UDP 162;"
  for task in /proc/$program/task/*; do
    for set in CapEff CapPrm CapAmb; do
      grep -q "^$set:[[:space:]]*0*$" "$task/status" || problems+=" a thread holds $(grep "^$set" "$task/status");"
    done
  done
  snmpinform -v 2c -c kelvor -r 0 -t 3 127.0.0.1:162 "" 1.3.6.1.4.1.98361.0.1 >/dev/null 2>&1 ||
    problems+=" the inform to UDP 162 was not answered;"
  kill -TERM $program
  status=0
  wait $program || status=$?
  python3 "$1/tools/device_lab.py" stop "$2/watch-lab" >/dev/null
  [[ $status -eq 0 ]] || problems+=" SIGTERM ended it with status $status;"
  [[ -z $problems ]] || { cat "$2/watch-output"; echo "watch:$problems"; exit 5; }
' watching "$(cd "$(dirname "$0")/../.." && pwd)" "$scratch" "$root" "$watched" || fail "the watch service's run failed (see above)"
echo "the watcher, run as its unit runs it, received an inform on UDP 162 holding no capability"

# The history, like the settings and lists, is its owner's alone.
[[ "$(stat -c %a "$work/QZhistory.db")" == 600 ]] || fail "the history file is $(stat -c %a "$work/QZhistory.db"), not 600"
# A secrets file others may read is not used, and a command says so in one line.
printf '[SNMP]\r\nProfiles = site\r\n[Profile site]\r\nVersion = 2c\r\n' >"$work/QZexplorer.conf"
printf '[site]\r\nCommunity = kelvor\r\n' >"$work/QZsecrets.conf"
chmod 644 "$work/QZsecrets.conf"
chown nobody: "$work/QZexplorer.conf" "$work/QZsecrets.conf"
said="$(unshare --net setpriv --reuid=nobody --regid=nogroup --clear-groups env -i HOME="$home" PATH=/usr/bin:/bin \
  "$root/usr/bin/qz-explorer" --workdir "$work" export 2>&1 >/dev/null || true)"
[[ "$said" == "qz-explorer: QZsecrets.conf: others may read it (chmod 600 it); its secrets are not used" ]] ||
  fail "a command did not say that the secrets file is not used: $said"
echo "the history is its owner's alone; a secrets file others may read is said by a command"

echo "package test: passed"
