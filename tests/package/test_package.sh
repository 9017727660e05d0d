#!/usr/bin/env bash
# Builds the Debian package from this build folder and inspects it as a user's machine would get it: the
# file list, lintian's verdict, the dependencies found from the shared libraries, the maintainer script
# that gives the capture helper its group, mode and rights, the desktop entry and the AppStream metadata;
# then runs the unpacked program to see that an installed copy writes under the user's XDG folders, not
# beside itself.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The package of a test build is only inspected, so it is compressed fast.
KESTRIX_PACKAGE_COMPRESSION=gzip cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" >"$work/cpack.log" ||
    { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/kestrix-tools_*.deb)

listing=$(dpkg-deb -c "$deb" | awk '{print $1, $2, $6}')
for entry in "-rwxr-xr-x root/root ./usr/bin/kestrix-tools" \
             "-rwxr-xr-x root/root ./usr/bin/kestrix-cli" \
             "-rwxr-xr-x root/root ./usr/libexec/kestrix-tools/kestrix-capture" \
             "-rw-r--r-- root/root ./usr/share/kestrix-tools/rcc/kestrixtools.rcc" \
             "-rw-r--r-- root/root ./usr/share/kestrix-tools/weakPW.txt" \
             "-rw-r--r-- root/root ./usr/share/applications/org.kestrix.KestrixTools.desktop" \
             "-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/org.kestrix.KestrixTools.svg" \
             "-rw-r--r-- root/root ./usr/share/metainfo/org.kestrix.KestrixTools.metainfo.xml" \
             "-rw-r--r-- root/root ./usr/share/doc/kestrix-tools/copyright" \
             "-rw-r--r-- root/root ./usr/share/doc/kestrix-tools/changelog.gz"; do
    grep -qxF -- "$entry" <<<"$listing" || fail "not in the package: $entry"
done
grep -q "kestrix-devsim\|kestrix-stubserver\|test_" <<<"$listing" && fail "test programs in the package"

depends=$(dpkg-deb -f "$deb" Depends)
for package in libc6 libqt5core5a libqt5widgets5 libpcap0.8 libcap2 adduser libcap2-bin; do
    grep -qE "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done

lintian --fail-on error "$deb" || fail "lintian reports errors"

dpkg-deb -x "$deb" "$work/root"
dpkg-deb -e "$deb" "$work/control"
[[ $(stat -c %a "$work/control/postinst") == 755 ]] || fail "postinst is not executable"
# The rights come with the install, not with the archive (which cannot carry them).
[[ -z $(getcap "$work/root/usr/libexec/kestrix-tools/kestrix-capture") ]] || fail "the archive carries capabilities"
for line in 'addgroup --system kestrix' \
            'dpkg-statoverride --update --add root kestrix 0750 "$helper"' \
            'setcap cap_net_raw,cap_net_admin+ep "$helper"' \
            'helper=/usr/libexec/kestrix-tools/kestrix-capture'; do
    grep -qF -- "$line" "$work/control/postinst" || fail "postinst lacks: $line"
done
sh -n "$work/control/postinst" || fail "postinst is not a valid shell script"

desktop-file-validate "$work/root/usr/share/applications/org.kestrix.KestrixTools.desktop" || fail "desktop file"
grep -qx "Exec=kestrix-tools" "$work/root/usr/share/applications/org.kestrix.KestrixTools.desktop" ||
    fail "the desktop entry does not start kestrix-tools"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.kestrix.KestrixTools.metainfo.xml" ||
    fail "metainfo"

# An installed program keeps nothing beside itself: its files go under XDG_DATA_HOME.
home="$work/home"
mkdir -p "$home"
env -u KESTRIX_HOME HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" KESTRIX_OFFLINE=1 \
    KESTRIX_EXIT_AFTER_MS=1500 QT_QPA_PLATFORM=offscreen "$work/root/usr/bin/kestrix-tools" >"$work/run.log" 2>&1 ||
    { cat "$work/run.log"; fail "the unpacked program did not start and close"; }
[[ -f "$home/data/Kestrix Tools/config.cfg" ]] || fail "no config.cfg under XDG_DATA_HOME: $(find "$home" -type f)"
stray=$(find "$work/root" -type f -newer "$deb" | head -3)
[[ -z $stray ]] || fail "the installed program wrote beside itself: $stray"

# Installed for real, on a throw-away copy of this system (an overlay whose changes vanish with its mount
# namespace): the group exists, the helper is root:kestrix 0750 with the two capabilities, and it may
# capture for a member of the group while anybody else cannot even start it.
install_check() {
    local merged=$1/merged
    mount -t tmpfs tmpfs "$1"
    mkdir -p "$1/upper" "$1/work" "$merged"
    mount -t overlay overlay -o "lowerdir=/,upperdir=$1/upper,workdir=$1/work" "$merged"
    for dir in proc dev sys; do mount --bind "/$dir" "$merged/$dir"; done
    cp "$deb" "$merged/root/kestrix-tools.deb"
    chroot "$merged" sh -ec '
        dpkg -i /root/kestrix-tools.deb >/dev/null
        helper=/usr/libexec/kestrix-tools/kestrix-capture
        group=$(getent group kestrix | cut -d: -f3)
        test "$(stat -c "%U %G %a" $helper)" = "root kestrix 750"
        getcap $helper | grep -q "cap_net_admin,cap_net_raw=ep"
        # setpriv itself still holds its rights when it starts a program, so a shell of the user starts it.
        as_user() { setpriv --reuid=64123 --regid=64123 "$1" -- sh -c "exec $helper" </dev/null; }
        test "$(as_user --groups="$group" | od -An -tx1 | tr -d " \n")" = 00000003800001
        ! as_user --clear-groups 2>/dev/null'
}
if [[ $(id -u) -eq 0 ]]; then
    mkdir "$work/system"
    export -f install_check
    export deb
    unshare --mount bash -ec "install_check $work/system" || fail "the package does not install as it should"
fi

echo "package $(basename "$deb"): $(stat -c %s "$deb") bytes"
[[ $failures -eq 0 ]]
