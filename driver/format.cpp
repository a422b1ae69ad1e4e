/* format.cpp: printf-style output with exponents of at least three digits */
#include "driver/format.h"
#include "driver/fuzz.h"

#include <cmath>
#include <cstdint>
#include <cstring>

/* widens the exponent of a formatted real to three digits: 1E-05 -> 1E-005 */
static void WidenExponent(std::string &s)
{
    size_t e = s.find_first_of("eE");
    if (e == std::string::npos || e + 1 >= s.size())
        return;
    size_t d = e + 1;
    if (s[d] == '+' || s[d] == '-')
        d++;
    size_t n = 0;
    while (d + n < s.size() && s[d + n] >= '0' && s[d + n] <= '9')
        n++;
    if (n > 0 && n < 3)
        s.insert(d, 3 - n, '0');
}

/* pads a converted field to the given width as printf would */
static void PadField(std::string &s, int width, bool left, bool zero)
{
    if (width <= 0 || s.size() >= (size_t)width)
        return;
    size_t pad = (size_t)width - s.size();
    if (left) {
        s.append(pad, ' ');
    } else if (zero && s.find_first_of("0123456789") != std::string::npos
               && s.find_first_of("nN") == std::string::npos) {
        size_t at = (!s.empty() && (s[0] == '-' || s[0] == '+' || s[0] == ' ')) ? 1 : 0;
        s.insert(at, pad, '0');
    } else {
        s.insert(0, pad, ' ');
    }
}

/* The conversions of the program's formats, and no others: "%%" and
 *   %[-][0][width][.precision][l]C   with C one of d i u c s E e G g,
 * "l" marking a long or unsigned long (a real is a double with or without
 * it) and the precision applying to reals and strings.  A number is
 * converted by snprintf without the width, a real's exponent is widened to
 * three digits, and then the field is padded to the width.  A conversion
 * outside this list takes no argument and is copied as it stands. */
size_t Vformat(std::string &out, const char *fmt, va_list ap)
{
    size_t start = out.size();
    char cfmt[16], buf[128]; /* a real takes its precision + 9 characters */
    const char *p = fmt;
    while (*p) {
        if (*p != '%') {
            const char *q = std::strchr(p, '%');
            size_t n = q ? (size_t)(q - p) : std::strlen(p);
            out.append(p, n);
            p += n;
            continue;
        }
        const char *conv = p++;
        if (*p == '%') {
            out += '%';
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
        std::string field;
        switch (c) {
        case 'd':
        case 'i':
            std::snprintf(buf, sizeof buf, "%ld", lng ? va_arg(ap, long) : (long)va_arg(ap, int));
            field = buf;
            break;
        case 'u':
            std::snprintf(buf, sizeof buf, "%lu", lng ? va_arg(ap, unsigned long) : (unsigned long)va_arg(ap, unsigned));
            field = buf;
            break;
        case 'E':
        case 'e':
        case 'G':
        case 'g': {
            double v = va_arg(ap, double);
            FuzzNumber(v);
            std::snprintf(cfmt, sizeof cfmt, "%%.%d%c", prec < 0 ? 6 : prec, c);
            std::snprintf(buf, sizeof buf, cfmt, v);
            field = buf;
            WidenExponent(field);
            break;
        }
        case 'c':
            field.assign(1, (char)va_arg(ap, int));
            break;
        case 's': {
            const char *s = va_arg(ap, const char *);
            size_t n = std::strlen(s);
            if (prec >= 0 && (size_t)prec < n)
                n = (size_t)prec;
            field.assign(s, n);
            zero = false;
            break;
        }
        default:
            field.assign(conv, (size_t)(p - conv));
            width = 0;
            break;
        }
        PadField(field, width, left, zero);
        out += field;
    }
    return out.size() - start;
}

void Vfprint(FILE *f, const char *fmt, va_list ap)
{
    std::string s;
    Vformat(s, fmt, ap);
    if (f == stdout || f == stderr) {
        std::fwrite(s.data(), 1, s.size(), f);
        return;
    }
    size_t a = 0;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == '\n') {
            std::fwrite(s.data() + a, 1, i - a, f);
            std::fwrite("\r\n", 1, 2, f);
            a = i + 1;
        }
    }
    std::fwrite(s.data() + a, 1, s.size() - a, f);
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
    std::snprintf(t, sizeof t, "%.9G", v);
    std::string s = t;
    WidenExponent(s);
    std::memcpy(buf, s.data(), s.size());
    return s.size();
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
    int X = (int)std::floor((e2 - 1) * 0.30102999566398120); /* log10 of a, or one less */
    long double s;
    for (;;) {
        int k = 8 - X;
        s = k >= 0 ? (long double)a * Pow10L[k] : (long double)a / Pow10L[-k];
        if (s < 1e8L)
            X--;
        else if (s >= 1e9L)
            X++;
        else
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
