#!/usr/bin/env bash
# Runs the fuzz targets (tests/fuzz, docs/fuzzing.md) with libFuzzer under ASan and UBSan.
#
#   scripts/fuzz.sh TARGET SECONDS   one target (the base name of its source file) that long
#   scripts/fuzz.sh                  every target for a minute each
#
# Installs what it needs (clang and its libFuzzer, besides what scripts/setup.sh installs) and
# builds the target with clang into ${FUZZ_BUILD_DIR:-build-fuzz}. The run starts from the
# target's corpus in the repository and keeps what it learns in the build folder
# (corpus/<target>); an input that breaks a property, crashes or hangs is kept in
# findings/<target>/ and the script exits non-zero. FUZZ_JOBS=N runs N processes per target
# (libFuzzer's -fork).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${FUZZ_JOBS:-1}

usage() {
  echo "usage: $0 [TARGET SECONDS]" >&2
  echo "targets: $(targets | tr '\n' ' ')" >&2
  exit 2
}
targets() { find "$root/tests/fuzz" -maxdepth 1 -name '*.cpp' -printf '%f\n' | sed 's/\.cpp$//' | sort; }

case $# in
  0) selected=$(targets); seconds=60 ;;
  2) selected=$1; seconds=$2
     [ -f "$root/tests/fuzz/$1.cpp" ] || usage
     [[ $2 =~ ^[1-9][0-9]*$ ]] || usage ;;
  *) usage ;;
esac

# What the build needs, then clang with libFuzzer and the symbolizer that names the lines of
# a report (real packages, as in scripts/setup.sh).
"$root/scripts/setup.sh"
packages=(clang libclang-rt-14-dev llvm-14)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  apt_get() {
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="${LOCK_WAIT:-300}" "$@"
  }
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DLUMIDOR_SANITIZE=ON -DLUMIDOR_FUZZ=ON -DLUMIDOR_PCH=OFF -DLUMIDOR_BENCH=OFF >/dev/null
# shellcheck disable=SC2046
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" \
  --target $(for t in $selected; do echo "fuzz_$t"; done)

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
[ -x "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH=$symbolizer UBSAN_SYMBOLIZER_PATH=$symbolizer
export QT_QPA_PLATFORM=offscreen
# The targets write settings and memory files by the thousand: in memory when the system
# offers a folder there, so that the disk does not set the pace.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

failed=()
for t in $selected; do
  corpus=$build/corpus/$t
  findings=$build/findings/$t
  mkdir -p "$corpus" "$findings"
  echo "== $t: $seconds s"
  fork=()
  [ "$jobs" -gt 1 ] && fork=(-fork="$jobs" -ignore_crashes=0)
  if ! (cd "$findings" && "$build/tests/fuzz/fuzz_$t" "${fork[@]}" -max_total_time="$seconds" -timeout=60 \
      -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "$root/tests/fuzz/corpus/$t"); then
    failed+=("$t")
    echo "== $t found something: the input is in $findings" >&2
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Found something: ${failed[*]}. Mend it, then add the input to tests/fuzz/corpus/<target>/." >&2
  exit 1
fi
echo "Nothing found."
