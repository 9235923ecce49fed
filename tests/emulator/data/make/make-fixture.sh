#!/usr/bin/env bash
# Makes a fixture of the registers' memory with the driver of an earlier release:
#   make-fixture.sh <commit> <name>
# checks the commit out in a worktree of its own (/work/old-<commit>, or $OLD_TREE), builds
# that tree's driver and emulator with the fixture writer, runs the writer and copies
# <name>.db and <name>.expected into tests/emulator/data/ (or $OUT_DIR). The worktree is removed
# after, unless KEEP_TREE=1. Set CMAKE_CXX_COMPILER_LAUNCHER=ccache to share a compiler cache.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 <commit> <name>" >&2; exit 2; }
commit=$1
name=$2
here=$(cd "$(dirname "$0")" && pwd)
data=${OUT_DIR:-$(dirname "$here")}
repo=$(git -C "$here" rev-parse --show-toplevel)
short=$(git -C "$repo" rev-parse --short=7 "$commit^{commit}")
tree=${OLD_TREE:-/work/old-$short}
build=$tree-fixture-build
work=$(mktemp -d)
made=0
cleanup() {
    rm -rf "$work"
    if [ "${KEEP_TREE:-0}" != 1 ]; then
        rm -rf "$build"
        [ "$made" = 1 ] && git -C "$repo" worktree remove --force "$tree"
    fi
    return 0
}
trap cleanup EXIT

if [ -d "$tree" ]; then
    # A tree left by an earlier run (KEEP_TREE=1) serves only at the same commit.
    [ "$(git -C "$tree" rev-parse --short=7 HEAD)" = "$short" ] || { echo "$tree is not at $short" >&2; exit 1; }
else
    git -C "$repo" worktree add --detach "$tree" "$short" >/dev/null
    made=1
fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIDOR_TREE="$tree" >/dev/null
cmake --build "$build" --target fixture_writer --parallel "${JOBS:-6}"
# The writer's clock is the computer's; the time zone is fixed so that the hours the reports
# print read the same wherever the fixture is made again.
QT_QPA_PLATFORM=offscreen TZ=UTC XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
    "$build/fixture_writer" "$work/$name.db" "$work/$name.expected" "$short"
cp "$work/$name.db" "$work/$name.expected" "$data/"
echo "written: $data/$name.db, $data/$name.expected"
