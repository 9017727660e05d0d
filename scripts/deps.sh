#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need; does nothing when all are there.
# Usage: scripts/deps.sh [run|test|bench]
set -euo pipefail

common=(cmake ninja-build pkg-config clang g++ ccache
        qtbase5-dev qtbase5-dev-tools qt5keychain-dev libqt5svg5-dev libqt5sql5-sqlite
        libpcap-dev libssl-dev openssl libsqlite3-dev zlib1g-dev libminizip-dev libarchive-dev libcurl4-openssl-dev
        iproute2 fonts-dejavu-core)
run_only=(xvfb xauth x11-utils imagemagick)
test_only=(libgtest-dev libgmock-dev libclang-rt-14-dev xvfb xauth
           gnome-keyring dbus dbus-x11 libsecret-tools)
bench_only=(libbenchmark-dev curl)

case "${1:-run}" in
    run) wanted=("${common[@]}" "${run_only[@]}") ;;
    test) wanted=("${common[@]}" "${test_only[@]}") ;;
    bench) wanted=("${common[@]}" "${bench_only[@]}" "${test_only[@]}") ;;
    *) echo "usage: $0 [run|test|bench]" >&2; exit 2 ;;
esac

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
