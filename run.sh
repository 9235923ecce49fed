#!/usr/bin/env bash
# Sets everything up, builds Zelvik and starts it on the built-in emulated register.
# "./run.sh morantis" starts Morantis instead.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
program=${1:-zelvik}
case "$program" in
  zelvik|morantis) ;;
  *) echo "usage: $0 [zelvik|morantis]" >&2; exit 2 ;;
esac
# Without a display the window cannot be shown: say so before installing or building anything.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<MSG
There is no display here, so the window cannot be shown. Run it under a virtual X server
on this computer (and take screenshots of it there):
  xvfb-run -a -s "-screen 0 1280x1024x24" $0 $program
MSG
  exit 1
fi
"$root/scripts/setup.sh"
# Only the program and what it links: the tests and benchmarks wait for ./test.sh.
"$root/scripts/build.sh" "$program"
exec "${BUILD_DIR:-$root/build}/$program"
