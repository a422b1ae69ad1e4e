/* format.cpp: printf-style output with exponents of at least three digits */
#include "base/format.h"
#include "base/fuzz.h"

#include <cmath>
#include <cstdint>
#include <cstring>

/* widens the exponent of the formatted real s[0..n) to three digits in
   place, 1E-05 -> 1E-005; s has room for two characters more; returns the
   new length */
static size_t WidenExponent(char *s, size_t n)
{
    size_t e = 0;
    while (e < n && s[e] != 'e' && s[e] != 'E')
        e++;
    if (e + 1 >= n)
        return n;
    size_t d = e + 1;
    if (s[d] == '+' || s[d] == '-')
        d++;
    size_t k = 0;
    while (d + k < n && s[d + k] >= '0' && s[d + k] <= '9')
        k++;
    if (k == 0 || k >= 3)
        return n;
    size_t w = 3 - k;
    std::memmove(s + d + w, s + d, n - d);
    std::memset(s + d, '0', w);
    return n + w;
}

/* passes n copies of the character c to put */
static void PutRun(PutText put, void *ctx, char c, size_t n)
{
    static const char Blanks[] = "                                ", Zeros[] = "00000000000000000000000000000000";
    const char *run = c == '0' ? Zeros : Blanks;
    while (n > 0) {
        size_t k = n < sizeof Blanks - 1 ? n : sizeof Blanks - 1;
        put(ctx, run, k);
        n -= k;
    }
}

/* whether s[0..n) holds any character of set */
static bool HasAny(const char *s, size_t n, const char *set)
{
    for (; *set; set++)
        if (std::memchr(s, *set, n))
            return true;
    return false;
}

/* passes the converted field s[0..n) to put, padded to the given width as
   printf would; returns the number of characters passed */
static size_t PutField(PutText put, void *ctx, const char *s, size_t n, int width, bool left, bool zero)
{
    size_t pad = width > 0 && n < (size_t)width ? (size_t)width - n : 0;
    if (pad == 0 || left) {
        put(ctx, s, n);
        PutRun(put, ctx, ' ', pad);
    } else if (zero && HasAny(s, n, "0123456789") && !HasAny(s, n, "nN")) {
        size_t at = (s[0] == '-' || s[0] == '+' || s[0] == ' ') ? 1 : 0;
        put(ctx, s, at);
        PutRun(put, ctx, '0', pad);
        put(ctx, s + at, n - at);
    } else {
        PutRun(put, ctx, ' ', pad);
        put(ctx, s, n);
    }
    return n + pad;
}

/* The conversions of the program's formats, and no others: "%%" and
 *   %[-][0][width][.precision][l]C   with C one of d i u c s E e G g,
 * "l" marking a long or unsigned long (a real is a double with or without
 * it) and the precision applying to reals and strings.  A number is
 * converted by snprintf without the width, a real's exponent is widened to
 * three digits, and then the field is padded to the width.  A conversion
 * outside this list takes no argument and is copied as it stands.  Texts
 * and strings go to put as they stand, so a string of any length is passed
 * in full. */
size_t Vformat(PutText put, void *ctx, const char *fmt, va_list ap)
{
    size_t total = 0;
    char cfmt[16], buf[130]; /* a real takes its precision + 9 characters, + 2 to widen */
    const char *p = fmt;
    while (*p) {
        if (*p != '%') {
            const char *q = std::strchr(p, '%');
            size_t n = q ? (size_t)(q - p) : std::strlen(p);
            put(ctx, p, n);
            total += n;
            p += n;
            continue;
        }
        const char *conv = p++;
        if (*p == '%') {
            put(ctx, "%", 1);
            total++;
            p++;
            continue;
        }
        bool left = false, zero = false;
        for (;; p++) {
            if (*p == '-')
                left = true;
            else if (*p == '0')
                zero = true;
            else
                break;
        }
        int width = 0, prec = -1;
        while (*p >= '0' && *p <= '9')
            width = width * 10 + (*p++ - '0');
        if (*p == '.') {
            p++;
            prec = 0;
            while (*p >= '0' && *p <= '9')
                prec = prec * 10 + (*p++ - '0');
        }
        bool lng = *p == 'l';
        if (lng)
            p++;
        char c = *p ? *p++ : '\0';
        const char *field = buf;
        size_t n;
        switch (c) {
        case 'd':
        case 'i':
            std::snprintf(buf, 128, "%ld", lng ? va_arg(ap, long) : (long)va_arg(ap, int));
            n = std::strlen(buf);
            break;
        case 'u':
            std::snprintf(buf, 128, "%lu", lng ? va_arg(ap, unsigned long) : (unsigned long)va_arg(ap, unsigned));
            n = std::strlen(buf);
            break;
        case 'E':
        case 'e':
        case 'G':
        case 'g': {
            double v = va_arg(ap, double);
            FuzzNumber(v);
            std::snprintf(cfmt, sizeof cfmt, "%%.%d%c", prec < 0 ? 6 : prec, c);
            std::snprintf(buf, 128, cfmt, v);
            n = WidenExponent(buf, std::strlen(buf));
            buf[n] = '\0';
            break;
        }
        case 'c':
            buf[0] = (char)va_arg(ap, int);
            buf[1] = '\0';
            n = 1;
            break;
        case 's':
            field = va_arg(ap, const char *);
            n = std::strlen(field);
            if (prec >= 0 && (size_t)prec < n)
                n = (size_t)prec;
            zero = false;
            break;
        default:
            field = conv;
            n = (size_t)(p - conv);
            width = 0;
            break;
        }
        total += PutField(put, ctx, field, n, width, left, zero);
    }
    return total;
}

/* writes a piece to a console stream as it stands */
static void PutStream(void *f, const char *s, size_t n)
{
    std::fwrite(s, 1, n, (FILE *)f);
}

/* writes a piece to a file with "\r\n" for every "\n" */
static void PutFile(void *f, const char *s, size_t n)
{
    while (const char *nl = (const char *)std::memchr(s, '\n', n)) {
        std::fwrite(s, 1, (size_t)(nl - s), (FILE *)f);
        std::fwrite("\r\n", 1, 2, (FILE *)f);
        n -= (size_t)(nl + 1 - s);
        s = nl + 1;
    }
    std::fwrite(s, 1, n, (FILE *)f);
}

/* a console that shows nothing */
static void PutNothing(void *, const char *, size_t) {}

size_t Vfprint(FILE *f, const char *fmt, va_list ap)
{
    return Vformat(!f ? PutNothing : f == stdout || f == stderr ? PutStream : PutFile, f, fmt, ap);
}

void Fprint(FILE *f, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    Vfprint(f, fmt, ap);
    va_end(ap);
}

/* exact powers of ten in long double: 5^27 < 2^64 */
static const long double Pow10L[28] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
                                       1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
                                       1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

/* printf's own conversion with the exponent widened: the values the fast
   way cannot decide */
static size_t FormatG9Printf(char *buf, double v)
{
    FuzzNumber(v);
    char t[32];
    std::snprintf(t, 30, "%.9G", v);
    size_t n = WidenExponent(t, std::strlen(t));
    std::memcpy(buf, t, n);
    return n;
}

size_t FormatG9(char *buf, double v)
{
    /* the nine significant digits N of |v| = N 10^(X-8) come from one
       product or quotient in long double, with eleven bits more than v: its
       error stays below 1e-10 of a unit of the ninth digit, so the digits
       are printf's unless the rest lies within 1e-9 of one half, where
       printf's rounding of the exact binary value decides */
    double a = std::fabs(v);
    if (!(a >= 1e-18 && a < 1e26)) {
        if (a != 0)
            return FormatG9Printf(buf, v);
        size_t n = 0;
        if (std::signbit(v))
            buf[n++] = '-';
        buf[n++] = '0';
        return n;
    }
    int e2;
    std::frexp(a, &e2);
    /* X starts at the decimal exponent of a or one below it, never above,
       so s is never below 1e8: the exact s is not, and rounding to nearest
       keeps it at 1e8 or above.  Nor after an s that rounded up to 1e9: it
       lacked less than half a unit there (2^-34), a tenth of that is less
       than half a unit at 1e8 (2^-37). */
    int X = (int)std::floor((e2 - 1) * 0.30102999566398120);
    long double s;
    for (;; X++) {
        int k = 8 - X;
        s = k >= 0 ? (long double)a * Pow10L[k] : (long double)a / Pow10L[-k];
        if (s < 1e9L)
            break;
    }
    uint64_t N = (uint64_t)s;
    long double rest = s - (long double)N;
    if (std::fabs(rest - 0.5L) < 1e-9L)
        return FormatG9Printf(buf, v);
    if (rest > 0.5L && ++N == 1000000000u)
        N = 100000000u, X++;
    char d[9];
    for (int i = 8; i >= 0; i--, N /= 10)
        d[i] = (char)('0' + N % 10);
    int nd = 9; /* digits without the trailing zeros */
    while (nd > 1 && d[nd - 1] == '0')
        nd--;
    char *p = buf;
    if (v < 0)
        *p++ = '-';
    if (X < -4 || X >= 9) {
        *p++ = d[0];
        if (nd > 1) {
            *p++ = '.';
            for (int i = 1; i < nd; i++)
                *p++ = d[i];
        }
        *p++ = 'E';
        *p++ = X < 0 ? '-' : '+';
        int e = X < 0 ? -X : X;
        *p++ = (char)('0' + e / 100);
        *p++ = (char)('0' + e / 10 % 10);
        *p++ = (char)('0' + e % 10);
    } else if (X >= 0) {
        for (int i = 0; i <= X; i++)
            *p++ = d[i];
        if (nd > X + 1) {
            *p++ = '.';
            for (int i = X + 1; i < nd; i++)
                *p++ = d[i];
        }
    } else {
        *p++ = '0';
        *p++ = '.';
        for (int i = -1; i > X; i--)
            *p++ = '0';
        for (int i = 0; i < nd; i++)
            *p++ = d[i];
    }
    return (size_t)(p - buf);
}
