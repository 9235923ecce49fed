#!/usr/bin/env bash
# Configures and builds into ${BUILD_DIR:-build}. SANITIZE=1 builds with ASan and UBSan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
san=OFF
[ "${SANITIZE:-0}" = 1 ] && san=ON
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIDOR_SANITIZE=$san "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
