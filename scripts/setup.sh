#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent: installs only what is missing (the names are real packages, not virtual ones,
# so that an installed system is recognised and a second run needs neither root nor network).
# Needs root (or sudo) when something is missing; waits for another apt-get that holds the
# package lock (up to LOCK_WAIT seconds, 300 by default).
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-translations-l10n libgl-dev
  libzxing-dev libzint-dev zlib1g-dev libsqlite3-dev libdeflate-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
wait=${LOCK_WAIT:-300}
apt_get() {
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$wait" "$@"
}
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
