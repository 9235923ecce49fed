#!/usr/bin/env bash
# ./run.sh on a machine without a display: it says how to run the program under a virtual
# display on this computer, names no network route to it (nor does the README), and installs and builds nothing
# (its set-up and build scripts are replaced by stand-ins that leave a mark when called).
set -uo pipefail
source_root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts"
cp "$source_root/run.sh" "$work/run.sh"
for script in setup build; do
  printf '#!/bin/sh\ntouch "%s/%s.called"\n' "$work" "$script" > "$work/scripts/$script.sh"
  chmod +x "$work/scripts/$script.sh"
done
failed=0
for program in zelvik morantis; do
  rm -f "$work"/*.called
  rc=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM bash "$work/run.sh" $program >"$work/out" 2>"$work/err" || rc=$?
  if [ "$rc" -ne 1 ]; then echo "$program: exit code $rc, expected 1"; failed=1; fi
  for script in setup build; do
    if [ -e "$work/$script.called" ]; then echo "$program: $script ran before the display check"; failed=1; fi
  done
  if ! grep -q "xvfb-run .*run.sh $program" "$work/err"; then echo "$program: no xvfb-run route"; cat "$work/err"; failed=1; fi
  if grep -qi "vnc\|5900" "$work/err"; then echo "$program: names a network route"; cat "$work/err"; failed=1; fi
done
# Nor does the README suggest one.
if grep -qi "vnc\|5900" "$source_root/README.md"; then echo "README.md names a network route"; failed=1; fi
exit $failed
