/* fuzz.h: the hooks of the fuzzer's build (cmake -DKAVOR_FUZZ=ON).
 *
 * That build adds fuzz/limits.cpp to the program.  It ends a problem too
 * large to run in a fraction of a second with error 99, so that a long
 * computation is not taken for a hang, and it aborts when a number about to
 * be printed is not finite, so that a NaN or an infinity in a result shows
 * to the fuzzer as a crash.  In every other build the hooks are empty.
 */
#ifndef KAVOR_FUZZ_H
#define KAVOR_FUZZ_H

struct Run;

#ifdef KAVOR_FUZZ
/* ends the run (error 99) when the problem is too large for the fuzzing
   build: called once the counts are read, and again once the boundaries are
   prepared (prepared = 1), when the size of a grid is known */
void FuzzLimit(const Run *R, int prepared);

/* aborts when v is not finite */
void FuzzNumber(double v);
#else
inline void FuzzLimit(const Run *, int) {}
inline void FuzzNumber(double) {}
#endif

#endif
