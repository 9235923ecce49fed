#!/usr/bin/env bash
# Configures and builds into ${BUILD_DIR:-build}: the targets named (with what they link), or
# everything when none is named. SANITIZE=1 builds with ASan and UBSan.
#   scripts/build.sh [target...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
san=OFF
[ "${SANITIZE:-0}" = 1 ] && san=ON
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIDOR_SANITIZE=$san >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$build" --parallel "$(nproc)" --target "$@"
else
  cmake --build "$build" --parallel "$(nproc)"
fi
