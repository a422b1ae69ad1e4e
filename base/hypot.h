/* hypot.h: the length of a vector (x, y), correctly rounded.
 *
 * sqrt(x^2 + y^2) rounded once to the nearest double (ties to even), for
 * every pair of doubles: no overflow or underflow of the squares, a
 * subnormal result rounded as one, +inf when either is infinite (even with
 * a NaN beside it), NaN otherwise when either is NaN.  The same bits on
 * every machine and with every C library.
 */
#ifndef KAVOR_HYPOT_H
#define KAVOR_HYPOT_H

/* sqrt(x^2 + y^2), correctly rounded */
double Hypot(double x, double y);

#endif
