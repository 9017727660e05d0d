#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need; does nothing when all are there.
# Usage: scripts/deps.sh [run|test|bench]
#        scripts/deps.sh --list [run|test|bench]   prints that mode's packages, one a line
# scripts/check-deps reads the list from here, so this file stays the one place that names packages.
set -euo pipefail

# Qt's -dev packages carry the headers and the CMake package files (Qt5SvgConfig.cmake ...); the
# runtime packages alone do not configure. procps and mawk: sysctl and awk in scripts/simlan.
# FFmpeg's libraries decode the cameras' live video; GStreamer's RTSP server and its plugins (test
# pattern, RTP payloaders, x264enc in -ugly, x265enc in -bad) stream it from the simulated cameras.
common=(cmake ninja-build pkg-config clang g++ ccache
        qtbase5-dev qtbase5-dev-tools qt5keychain-dev libqt5svg5 libqt5svg5-dev libqt5sql5-sqlite
        libpcap-dev libssl-dev openssl libsqlite3-dev zlib1g-dev libminizip-dev libarchive-dev
        libcurl4-openssl-dev libcap-dev
        libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
        libgstreamer1.0-dev libgstrtspserver-1.0-dev
        gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly gstreamer1.0-plugins-bad
        iproute2 procps mawk fonts-dejavu-core)
# libcap2-bin: setcap, which the program names as the remedy for missing capture rights.
run_only=(xvfb xauth x11-utils imagemagick libcap2-bin)
# llvm: llvm-symbolizer, through which the sanitizers name functions (suppressions match those names).
# The package test: dpkg-dev (dpkg-shlibdeps for cpack), libcap2-bin (setcap, getcap), desktop-file-utils,
# appstream (appstreamcli) and lintian.
# python3 and apt (apt-cache): scripts/check-deps; python3 also writes the test firmware archives.
# sqlite3: builds the camera log databases of the tests.
test_only=(libgtest-dev libgmock-dev libclang-rt-14-dev llvm xvfb xauth sqlite3
           gnome-keyring dbus dbus-x11 libsecret-tools python3 apt
           dpkg-dev libcap2-bin desktop-file-utils appstream lintian)
# curl: the baseline of the camera information benchmark; ffmpeg: the baseline of the live video one.
bench_only=(libbenchmark-dev curl ffmpeg)

wanted_for()
{
    case "$1" in
        run) wanted=("${common[@]}" "${run_only[@]}") ;;
        test) wanted=("${common[@]}" "${test_only[@]}") ;;
        bench) wanted=("${common[@]}" "${bench_only[@]}" "${test_only[@]}") ;;
        *) echo "usage: $0 [--list] [run|test|bench]" >&2; exit 2 ;;
    esac
}

if [[ "${1:-}" == --list ]]; then
    wanted_for "${2:-run}"
    printf '%s\n' "${wanted[@]}" | sort -u
    exit 0
fi
wanted_for "${1:-run}"

missing=()
for pkg in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Run this script as root, or: sudo apt-get install ${missing[*]}" >&2
    exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
