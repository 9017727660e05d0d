#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer + UndefinedBehaviorSanitizer and runs every
# test (unit, GUI offscreen, integration on simulated LANs, fuzz smoke runs); builds the core and the
# tests of its threaded parts with ThreadSanitizer and runs those; checks that every Debian package the
# builds used is installed by scripts/deps.sh. Extra arguments go to both ctest runs, e.g. ./test.sh -L unit
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh test

build=build-test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DKESTRIX_SANITIZE=ON -DKESTRIX_TESTS=ON -DKESTRIX_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

# ThreadSanitizer cannot share a process with AddressSanitizer, so it gets a folder of its own; by default
# that folder builds only the core and its threaded tests.
tsan_build=build-tsan
cmake -S . -B "$tsan_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DKESTRIX_TSAN=ON -DKESTRIX_TESTS=ON -DKESTRIX_WERROR=ON >/dev/null
cmake --build "$tsan_build" -j "$(nproc)"

scripts/check-deps --mode test "$build" "$tsan_build"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
status=0
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$(nproc)" "$@" || status=$?
# A filter given on the command line may leave nothing to run here; without one, the run must not be empty.
empty=error
[[ $# -eq 0 ]] || empty=ignore
ctest --test-dir "$tsan_build" -L tsan --output-on-failure --no-tests=$empty -j "$(nproc)" "$@" || status=$?
exit $status
