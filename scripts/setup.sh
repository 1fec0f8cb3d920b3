#!/usr/bin/env bash
# Installs every Debian package the build and the tests need, when missing. Usage:
# scripts/setup.sh [preset]; the presets "clang" and "fuzz" also need clang and its runtime
# libraries (the sanitizers and libFuzzer).
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libsqlite3-dev libpugixml-dev
          libzip-dev zip unzip sqlite3 libxml2-utils libcairo2-dev libfontconfig-dev fonts-dejavu-core)
case "${1:-}" in
  clang | fuzz) packages+=(clang libclang-rt-14-dev) ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
if ! $sudo apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"; then
  $sudo apt-get update
  $sudo apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"
fi
