/* format.h: printf-style output with exponents of at least three digits.
 *
 * Every %E, %e, %G and %g conversion the program prints goes through these
 * routines, so 1 reads 1.00E+000 in a "%10.2lE" field and 0.00001 reads
 * 1E-005 in "%.9lG", on the console and in the files alike.  Lines written
 * to a file (any stream but stdout and stderr) end in "\r\n".
 */
#ifndef KAVOR_FORMAT_H
#define KAVOR_FORMAT_H

#include <cstdarg>
#include <cstdio>

#define KAVOR_PRINTF(f, a) __attribute__((format(printf, f, a)))

/* the receiver of formatted text, given its pieces one after another */
typedef void (*PutText)(void *ctx, const char *s, size_t n);

/* passes the formatted text to put(ctx, ...) piece by piece, strings as
   they stand and numbers from a small stack buffer, so a text of any length
   needs no heap; returns the number of characters passed.  The
   conversions: "%%" and %[-][0][width][.precision][l]C, C one of
   d i u c s E e G g */
size_t Vformat(PutText put, void *ctx, const char *fmt, va_list ap);

/* writes the formatted text to f, nowhere when f is NULL; a file gets
   "\r\n" for every "\n"; returns the number of characters formatted */
size_t Vfprint(FILE *f, const char *fmt, va_list ap);
void Fprint(FILE *f, const char *fmt, ...) KAVOR_PRINTF(2, 3);

/* writes v as printf's "%.9G" would, but with an exponent of at least three
   digits, to buf (room for 16 characters); returns the number written, no
   terminating zero */
size_t FormatG9(char *buf, double v);

#endif
