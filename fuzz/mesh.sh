#!/bin/sh
# fuzz/mesh.sh SECONDS mesh|expr: builds fuzz_mesh (kavor-mesh's reader and
# boundaries, on fuzzed mesh files) or fuzz_expr (its expressions, on
# fuzzed texts and points) with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs it for that many seconds in one
# process, at the lowest priority.  Seeds: fuzz/seeds-mesh/ or
# fuzz/seeds-expr/, and the inputs once found faulty in
# fuzz/regressions-mesh/ or fuzz/regressions-expr/.  The corpus stays in
# build-fuzz-mesh/corpus-mesh or .../corpus-expr and a second call resumes
# it; a faulty input is written as build-fuzz-mesh/crash-* and ends the
# run: keep it in the regressions folder, where the test suite runs it.
set -e
secs=${1:?usage: fuzz/mesh.sh SECONDS mesh|expr}
what=${2:?usage: fuzz/mesh.sh SECONDS mesh|expr}
case $what in mesh | expr) ;; *) echo "usage: fuzz/mesh.sh SECONDS mesh|expr" >&2; exit 1 ;; esac
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz-mesh
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DKAVOR_FUZZ_MESH=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target fuzz_$what >/dev/null
mkdir -p "$build/corpus-$what"
cd "$build"
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
set -- "corpus-$what" "$root/fuzz/seeds-$what"
[ -d "$root/fuzz/regressions-$what" ] && set -- "$@" "$root/fuzz/regressions-$what"
exec nice -n 19 ./fuzz/fuzz_$what -max_total_time="$secs" -max_len=8192 -timeout=10 -print_final_stats=1 \
  -dict="$root/fuzz/$what.dict" "$@"
