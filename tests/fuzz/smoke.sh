#!/usr/bin/env bash
# Runs a libFuzzer target for a few seconds on a scratch copy of its seed corpus, so that the
# checked-in corpus only changes when a developer decides to add inputs.
set -euo pipefail
target=$1 corpus=$2 seconds=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[[ -d "$corpus" ]] && cp -r "$corpus"/. "$work"/
cd "$work"
exec "$target" -max_total_time="$seconds" -rss_limit_mb=4096 -max_len=65536 -print_final_stats=1 "$work"
