/* check.h: the checks at the doors of the routines.
 *
 * KAVOR_CHECK(cond, what) states what a routine takes for granted of its
 * caller: the sizes and counts it is given, that its values are finite,
 * that a workspace it assumes zero or large enough is so.  A check that
 * fails prints the file, the line, the condition and what was wanted to
 * standard error and aborts.  The checks are compiled in wherever the tests
 * run (KAVOR_CHECKS=1: every build with BUILD_TESTING on, and the sanitizer
 * builds) and left out of the build a user installs, where the condition is
 * not evaluated at all.
 *
 * A check costs a comparison or two at the entry of a routine; none
 * belongs in a loop over entries, points or elements, which keep their
 * plain asserts (compiled only where NDEBUG is not set).
 */
#ifndef KAVOR_CHECK_H
#define KAVOR_CHECK_H

#if KAVOR_CHECKS
/* prints where and what failed, then aborts */
[[noreturn]] void CheckFailed(const char *file, int line, const char *cond, const char *what);
#define KAVOR_CHECK(cond, what) ((cond) ? (void)0 : CheckFailed(__FILE__, __LINE__, #cond, what))
#else
/* not evaluated, but still compiled, so that its names stay used */
#define KAVOR_CHECK(cond, what) ((void)sizeof((cond) ? 1 : 0))
#endif

#endif
