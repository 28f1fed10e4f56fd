#!/usr/bin/env bash
# Installs what a fresh machine lacks, builds the host program and runs the check of the bundled
# sample project, printing the result tree. Further arguments go to `orbisk-host check`
# (`--format json`, `--scope map`, ...).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-packages.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target orbisk-host -j "$(nproc 2>/dev/null || echo 4)" >/dev/null
status=0
build/host/orbisk-host check samples/all-kinds.json "$@" || status=$?
# 1 means errors were found, which the sample is made to show.
[[ $status -le 1 ]]
