/* format.cpp: printf-style output with exponents of at least three digits */
#include "driver/format.h"
#include "driver/fuzz.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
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

size_t Vformat(std::string &out, const char *fmt, va_list ap)
{
    size_t start = out.size();
    char cfmt[32], buf[512];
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
        /* flags, width, precision and length of one conversion */
        bool left = false, zero = false;
        std::string flags;
        while (*p && std::strchr("-+ #0", *p)) {
            left |= *p == '-';
            zero |= *p == '0';
            flags += *p++;
        }
        int width = 0;
        if (*p == '*') {
            width = va_arg(ap, int);
            if (width < 0) {
                left = true;
                width = -width;
            }
            p++;
        } else {
            while (*p >= '0' && *p <= '9')
                width = width * 10 + (*p++ - '0');
        }
        int prec = -1;
        if (*p == '.') {
            p++;
            prec = 0;
            if (*p == '*') {
                prec = va_arg(ap, int);
                p++;
            } else {
                while (*p >= '0' && *p <= '9')
                    prec = prec * 10 + (*p++ - '0');
            }
        }
        int nl = 0;
        bool big = false, sz = false;
        while (*p && std::strchr("hlLzjt", *p)) {
            if (*p == 'l')
                nl++;
            else if (*p == 'L')
                big = true;
            else if (*p == 'z' || *p == 'j' || *p == 't')
                sz = true;
            p++;
        }
        char c = *p ? *p++ : '\0';
        std::string prefix = "%" + flags;
        if (prec >= 0)
            prefix += "." + std::to_string(prec);
        std::string field;
        switch (c) {
        case 'd': case 'i': {
            long long v = sz ? (long long)va_arg(ap, long) : nl ? (nl > 1 ? va_arg(ap, long long) : va_arg(ap, long))
                                                             : va_arg(ap, int);
            std::snprintf(cfmt, sizeof cfmt, "%slld", prefix.c_str());
            std::snprintf(buf, sizeof buf, cfmt, v);
            field = buf;
            break;
        }
        case 'u': case 'x': case 'X': case 'o': {
            unsigned long long v = sz ? (unsigned long long)va_arg(ap, size_t)
                                 : nl ? (nl > 1 ? va_arg(ap, unsigned long long) : va_arg(ap, unsigned long))
                                      : va_arg(ap, unsigned);
            std::snprintf(cfmt, sizeof cfmt, "%sll%c", prefix.c_str(), c);
            std::snprintf(buf, sizeof buf, cfmt, v);
            field = buf;
            break;
        }
        case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': {
            double v = big ? (double)va_arg(ap, long double) : va_arg(ap, double);
            FuzzNumber(v);
            std::snprintf(cfmt, sizeof cfmt, "%s%c", prefix.c_str(), c);
            int n = std::snprintf(buf, sizeof buf, cfmt, v);
            if (n >= 0 && (size_t)n < sizeof buf) {
                field = buf;
            } else {
                field.assign((size_t)n, '\0');
                std::snprintf(&field[0], (size_t)n + 1, cfmt, v);
            }
            WidenExponent(field);
            break;
        }
        case 'c':
            field.assign(1, (char)va_arg(ap, int));
            break;
        case 's': {
            const char *s = va_arg(ap, const char *);
            if (!s)
                s = "(null)";
            size_t n = std::strlen(s);
            if (prec >= 0 && (size_t)prec < n)
                n = (size_t)prec;
            field.assign(s, n);
            zero = false;
            break;
        }
        default: /* not a conversion this program uses: copy it as it stands */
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
