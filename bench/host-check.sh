#!/usr/bin/env bash
# Times `orbisk-host check` end to end (reading, the check through the window, the tree and the
# report) on generated layers of 10 000, 100 000 and 1 000 000 objects, from a project file and
# from GeoJSON, with the peak memory of the process, and beside it, in the same run, GEOS's
# validity test over the same GeoJSON (bench/GeosCheckLayer, built where libgeos-dev is
# installed). Each time is the median of three runs, ours and GEOS's taken in turn. A GeoJSON
# file given among the counts (a real map) is timed the same way.
# Needs a Release build in build-release/:
#   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
#   cmake --build build-release --target orbisk-host orbisk GenerateLayers GeosCheckLayer
#   bash bench/host-check.sh [COUNTS... | FILE.geojson ...]
# ORBISK_BUILD names another build folder (to compare two versions); ORBISK_DISTANCE the
# near-points distance of the host's check (in the data's units: 1e-6 on longitude and latitude).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${ORBISK_BUILD:-build-release}
distance=()
[[ -n ${ORBISK_DISTANCE:-} ]] && distance=(--distance "$ORBISK_DISTANCE")
geos="$build/bench/GeosCheckLayer"
inputs=("$@")
((${#inputs[@]})) || inputs=(10000 100000 1000000)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run of "$@", its seconds and peak kB appended to the file named first.
timed() {
  local out=$1
  shift
  /usr/bin/time -o "$work/time" -f '%e %M' "$@" >/dev/null 2>&1 || true
  tail -1 "$work/time" >>"$out"
}

# The median seconds of the runs in a file and the peak MB of that run.
median() {
  sort -n "$1" | sed -n 2p | awk '{printf "%s %d\n", $1, $2 / 1024}'
}

printf '%-16s %-8s %9s %8s %9s %8s %9s\n' objects form seconds "peak MB" "GEOS s" "GEOS MB" "÷ GEOS"
for input in "${inputs[@]}"; do
  if [[ -f $input ]]; then
    name=$(basename "$input")
    files=("$input")
    forms=(geojson)
  else
    name=$input
    "$build/bench/GenerateLayers" "$input" "$work/layer$input"
    files=("$work/layer$input.json" "$work/layer$input.geojson")
    forms=(json geojson)
  fi
  for k in "${!files[@]}"; do
    file=${files[$k]}
    # Three runs each, in turn, so that both meet the same load of the machine.
    withGeos=false
    [[ ${forms[$k]} == geojson && -x $geos ]] && withGeos=true
    : >"$work/ours"
    : >"$work/geos"
    for run in 1 2 3; do
      timed "$work/ours" "$build/host/orbisk-host" check "$file" --module "$build/addon/orbisk.so" \
        "${distance[@]}"
      if $withGeos; then timed "$work/geos" "$geos" "$file"; fi
    done
    read -r seconds mb < <(median "$work/ours")
    geosSeconds=- geosMb=- ratio=-
    if $withGeos; then
      read -r geosSeconds geosMb < <(median "$work/geos")
      ratio=$(awk -v a="$seconds" -v b="$geosSeconds" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }')
    fi
    printf '%-16s %-8s %9s %8s %9s %8s %9s\n' "$name" "${forms[$k]}" "$seconds" "$mb" \
      "$geosSeconds" "$geosMb" "$ratio"
  done
done
