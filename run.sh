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

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "No display found: running a headless start-up check instead of opening the window."
    KESTRIX_HOME=$(mktemp -d) KESTRIX_EXIT_AFTER_MS=3000 QT_QPA_PLATFORM=offscreen "$bin/kestrix-tools"
    echo "Kestrix Tools $("$bin/kestrix-cli" --version) started and closed cleanly (headless check)."
    exit 0
fi
exec "$bin/kestrix-tools" "$@"
