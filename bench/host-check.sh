#!/usr/bin/env bash
# Times `orbisk-host check` end to end (reading, the check through the window, the tree and the
# report) on generated layers of 10 000, 100 000 and 1 000 000 objects, from a project file and
# from GeoJSON, with the peak memory of the process; each time is the median of three runs.
# Needs a Release build in build-release/:
#   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
#   cmake --build build-release --target orbisk-host GenerateLayers
#   bash bench/host-check.sh [COUNTS...]
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-release
counts=("$@")
((${#counts[@]})) || counts=(10000 100000 1000000)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-10s %-8s %10s %12s\n' objects form seconds "peak MB"
for n in "${counts[@]}"; do
  "$build/bench/GenerateLayers" "$n" "$work/layer$n"
  for form in json geojson; do
    # The median of three runs: one run on a shared machine says little.
    : >"$work/times"
    for run in 1 2 3; do
      /usr/bin/time -o "$work/time" -f '%e %M' "$build/host/orbisk-host" check \
        "$work/layer$n.$form" >/dev/null 2>&1 || true
      tail -1 "$work/time" >>"$work/times"
    done
    read -r seconds kb < <(sort -n "$work/times" | sed -n 2p)
    printf '%-10s %-8s %10s %12d\n' "$n" "$form" "$seconds" "$((kb / 1024))"
  done
done
