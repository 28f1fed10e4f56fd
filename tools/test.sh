#!/usr/bin/env bash
# Builds from nothing and runs every test.
#   tools/test.sh             normal build in build/
#   tools/test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer build in build-sanitize/,
#                             compiled by Clang, whose sanitizers see what GCC's miss (a use of a
#                             local past its scope)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build
options=()
if [[ "${1:-}" == "--sanitize" ]]; then
  build_dir=build-sanitize
  options+=(-DORBISK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
            -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
fi

jobs=$(nproc 2>/dev/null || echo 4)
cmake -S . -B "$build_dir" -G Ninja "${options[@]}"
cmake --build "$build_dir" -j "$jobs"
# A sanitizer's report ends the process with a status of its own, so that a program the tests
# run (orbisk-host, whose statuses 0 to 2 mean something) cannot pass with one.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:exitcode=86"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=86"
ctest --test-dir "$build_dir" -j "$jobs" --output-on-failure --timeout 600
