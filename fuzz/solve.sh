#!/bin/sh
# fuzz/solve.sh SECONDS: builds fuzz_solve (SolveLinear against the plain
# solver on fuzzed systems of 2 to 40 equations, with AddressSanitizer and
# UndefinedBehaviorSanitizer) with clang and libFuzzer, and runs it for that
# many seconds in one process.  The corpus stays in build-fuzz-solve/corpus
# and a second call resumes it; an input that makes the solvers differ is
# written as build-fuzz-solve/crash-* and ends the run.
set -e
secs=${1:?usage: fuzz/solve.sh SECONDS}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz-solve
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DKAVOR_FUZZ_SOLVE=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target fuzz_solve >/dev/null
mkdir -p "$build/corpus"
cd "$build"
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
exec ./fuzz/fuzz_solve -max_total_time="$secs" -max_len=20000 -print_final_stats=1 corpus
