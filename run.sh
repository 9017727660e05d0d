#!/usr/bin/env bash
# Installs what is missing, builds Kestrix Tools and starts it. Without a display it runs a headless
# check that the program starts and closes cleanly.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh run

build=build-run
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRIX_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
bin="$PWD/$build/bin"

# The demo runs on a simulated LAN (scripts/simlan: network namespaces, 40 simulated cameras in two
# subnets and 4 NVRs), never on this machine's real adapters; namespaces need root.
export KESTRIX_BIN_DIR="$bin"
# The online services (version check, firmware catalogue, news banner) come from a stub server on the
# program's own 127.0.0.1 (scripts/with-stubserver), inside the program's namespace.
# Its first download of each firmware file breaks after a third, so the demo shows the resume: press
# Download again (KESTRIX_STUB_ARGS= switches that off).
export KESTRIX_STUB_ARGS="${KESTRIX_STUB_ARGS---interrupt-once}"
online=("$PWD/scripts/with-stubserver" --)
demo=(scripts/simlan run --cameras 40 --nvrs 4 -- "${online[@]}")
if [[ $(id -u) -ne 0 ]]; then
    echo "The simulated LAN of the demo needs root (network namespaces): run sudo ./run.sh." >&2
    demo=("${online[@]}")
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "No display found: running a headless start-up check instead of opening the window."
    KESTRIX_HOME=$(mktemp -d) KESTRIX_EXIT_AFTER_MS=3000 QT_QPA_PLATFORM=offscreen "$bin/kestrix-tools"
    echo "Kestrix Tools $("$bin/kestrix-cli" --version) started and closed cleanly (headless check)."
    [[ ${#demo[@]} -gt 0 ]] || exit 0
    echo "The online services, from the stub server:"
    "${online[@]}" bash -c 'set -- "$0" --server "$KESTRIX_STUB_URL" --ca-file "$KESTRIX_STUB_CA"
        cli=$1; shift; to=$(mktemp -d)
        "$cli" version-check "$@" && "$cli" firmware list "$@" &&
        { "$cli" firmware download IPC_K3_V5.2.1_build261201.zip --to "$to" "$@" || echo "(resuming)"; } &&
        "$cli" firmware download IPC_K3_V5.2.1_build261201.zip --to "$to" "$@"; rm -rf "$to"' "$bin/kestrix-cli"
    echo "Devices found on the simulated LAN:"
    exec "${demo[@]}" "$bin/kestrix-cli" search
fi
# The window reaches the display from inside the namespace through the display's socket file (and
# XAUTHORITY / XDG_RUNTIME_DIR, which pass through); a display reached over TCP is not reachable there.
exec "${demo[@]}" "$bin/kestrix-tools" "$@"
