#!/bin/sh
# fuzz/plot.sh SECONDS: builds fuzz_plot (kavor-plot's contour levels and
# picture over fuzzed fields: constant, a few ulps apart, any finite
# numbers, denormal) with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs it for that many seconds in one
# process, at the lowest priority.  Seeds: fuzz/seeds-plot/ and the inputs
# once found faulty in fuzz/regressions-plot/.  The corpus stays in
# build-fuzz-plot/corpus and a second call resumes it; a faulty input is
# written as build-fuzz-plot/crash-* (or timeout-*, for a hang) and ends
# the run: keep it in fuzz/regressions-plot/.
set -e
secs=${1:?usage: fuzz/plot.sh SECONDS}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz-plot
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DKAVOR_FUZZ_PLOT=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target fuzz_plot >/dev/null
mkdir -p "$build/corpus"
cd "$build"
# Cairo and fontconfig keep caches to the end of the process
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=0
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
exec nice -n 19 ./fuzz/fuzz_plot -max_total_time="$secs" -max_len=256 -timeout=30 -rss_limit_mb=2048 \
  -print_final_stats=1 corpus "$root/fuzz/seeds-plot" "$root/fuzz/regressions-plot"
