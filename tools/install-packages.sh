#!/usr/bin/env bash
# Installs with apt-get the packages that the build needs and this machine lacks.
set -euo pipefail

# clang builds the sanitizer build.
packages=(g++ clang cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev
          nlohmann-json3-dev libcli11-dev libgeos-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
