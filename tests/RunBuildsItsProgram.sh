#!/usr/bin/env bash
# ./run.sh with a display builds only the program it starts (the build script is asked for that
# target alone, not for the tests and benchmarks) and then starts it, from the build folder
# BUILD_DIR names when it names one. The set-up and build scripts and the programs are
# replaced by stand-ins that write down how they were called.
set -uo pipefail
source_root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts" "$work/build" "$work/other"
cp "$source_root/run.sh" "$work/run.sh"
printf '#!/bin/sh\ntouch "%s/setup.called"\n' "$work" > "$work/scripts/setup.sh"
printf '#!/bin/sh\necho "$*" > "%s/build.args"\n' "$work" > "$work/scripts/build.sh"
for folder in build other; do
  for program in zelvik morantis; do
    printf '#!/bin/sh\necho "%s/%s" > "%s/started"\n' "$folder" "$program" "$work" > "$work/$folder/$program"
  done
done
chmod +x "$work"/scripts/*.sh "$work"/build/* "$work"/other/*
failed=0
check() { # what, expected, actual
  if [ "$2" != "$3" ]; then echo "$1: expected '$2', got '$3'"; failed=1; fi
}
for program in zelvik morantis; do
  for folder in build other; do
    rm -f "$work/setup.called" "$work/build.args" "$work/started"
    if [ "$folder" = other ]; then build_dir=(BUILD_DIR="$work/other"); else build_dir=(-u BUILD_DIR); fi
    env "${build_dir[@]}" QT_QPA_PLATFORM=offscreen bash "$work/run.sh" $program >"$work/out" 2>&1 \
      || { echo "$program: run.sh failed"; cat "$work/out"; failed=1; }
    [ -e "$work/setup.called" ] || { echo "$program: the set-up script did not run"; failed=1; }
    check "$program: the build script's targets" "$program" "$(cat "$work/build.args" 2>/dev/null)"
    check "$program: the program started" "$folder/$program" "$(cat "$work/started" 2>/dev/null)"
  done
done
exit $failed
