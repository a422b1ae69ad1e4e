#!/usr/bin/python3
"""Coefficients of the polynomials in the program's own log and atan, by
Chebyshev economisation of their power series in exact rational arithmetic.

log:  log(1+f) = 2s + s*R(z), s = f/(2+f), z = s^2, for 1+f in [sqrt(2)/2, sqrt(2)):
      R(z) = z*(L1 + z*(L2 + ... )), R(z) = sum_k>=1 2 z^k/(2k+1).
atan: atan(t) = t - t*z*P(z), z = t^2, |t| <= 7/16, and a shorter P for |t| <= 1/8:
      P(z) = sum_k>=1 (-1)^(k+1) z^(k-1)/(2k+1).

Each series is taken to a degree whose tail is far below 2^-60, mapped to
[-1, 1], written in Chebyshev polynomials, cut to the wanted degree and
mapped back.  The bound on the error of the cut is the sum of the dropped
Chebyshev coefficients.  Prints the coefficients as C literals (nearest
double, 17 digits) with the constants ln2 and atan(c) split into a head
and a tail.
"""
from fractions import Fraction as F
import math


def cheb_basis(n):
    """T_0..T_n as lists of rational power coefficients"""
    T = [[F(1)], [F(0), F(1)]]
    for k in range(2, n + 1):
        a = [F(0)] + [2 * c for c in T[k - 1]]
        b = T[k - 2] + [F(0)] * (len(a) - len(T[k - 2]))
        T.append([x - y for x, y in zip(a, b)])
    return T[: n + 1]


def compose_affine(p, lo, hi):
    """q(u) = p(lo + (hi - lo)(u + 1)/2)"""
    a, b = (hi - lo) / 2, lo + (hi - lo) / 2  # z = a u + b
    q = [F(0)] * len(p)
    pw = [F(1)]  # (a u + b)^k
    for k, c in enumerate(p):
        for i, v in enumerate(pw):
            q[i] += c * v
        nxt = [F(0)] * (len(pw) + 1)
        for i, v in enumerate(pw):
            nxt[i] += b * v
            nxt[i + 1] += a * v
        pw = nxt
    return q


def economise(p, lo, hi, deg):
    """p on [lo, hi] cut to degree deg; returns (coefficients in z, bound)"""
    q = compose_affine(p, lo, hi)
    n = len(q) - 1
    T = cheb_basis(n)
    q = q[:]
    ch = [F(0)] * (n + 1)
    for k in range(n, -1, -1):
        c = q[k] / T[k][k]
        ch[k] = c
        for i, v in enumerate(T[k]):
            q[i] -= c * v
    bound = sum(abs(c) for c in ch[deg + 1 :])
    r = [F(0)] * (deg + 1)
    for k in range(deg + 1):
        for i, v in enumerate(T[k]):
            r[i] += ch[k] * v
    # back from u to z: u = (z - b)/a
    a, b = (hi - lo) / 2, lo + (hi - lo) / 2
    return back(r, a, b), bound


def back(r, a, b):
    """s(z) = r((z - b)/a)"""
    out = [F(0)] * len(r)
    pw = [F(1)]
    for k, c in enumerate(r):
        for i, v in enumerate(pw):
            out[i] += c * v
        nxt = [F(0)] * (len(pw) + 1)
        for i, v in enumerate(pw):
            nxt[i] += (-b / a) * v
            nxt[i + 1] += (1 / a) * v
        pw = nxt
    return out


def lit(x):
    return repr(float(x))


def split(x, bits):
    """a head of the double nearest x with its last bits cleared, and the tail"""
    m, e = math.frexp(float(x))
    head = F(math.ldexp(math.floor(m * 2**bits + 0.5), e - bits))
    return head, x - head


# ln 2 and atan(1/2), atan(1), atan(3/2), atan(inf) = pi/2 to 80 digits, from
# series in exact arithmetic
def atan_series(x, terms=400):
    s, p = F(0), x
    for k in range(terms):
        s += (-1) ** k * p / (2 * k + 1)
        p *= x * x
    return s


def atanh_series(x, terms=200):
    s, p = F(0), x
    for k in range(terms):
        s += p / (2 * k + 1)
        p *= x * x
    return s


ln2 = 2 * atanh_series(F(1, 3))
pi4 = 4 * atan_series(F(1, 5)) - atan_series(F(1, 239))  # Machin
# atan(1/2) = atan(1/3) + atan(1/7) (both series converge fast)
a_half = atan_series(F(1, 3)) + atan_series(F(1, 7))
# atan(3/2) = pi/2 - atan(2/3); atan(2/3) = atan(1/2) + atan(1/8)
a_3h = 2 * pi4 - (a_half + atan_series(F(1, 8)))
consts = [("0", F(0)), ("1/2", a_half), ("1", pi4), ("3/2", a_3h), ("inf", 2 * pi4)]

zl = F(2944, 100000)  # (sqrt 2 - 1)^2/(sqrt 2 + 1)^2 = 0.029437...
logp = [F(2, 2 * k + 3) for k in range(40)]  # R(z)/z
lc, lb = economise(logp, F(0), zl, 6)

za = F(7, 16) ** 2
atp = [F((-1) ** k, 2 * k + 3) for k in range(120)]  # P(z)
ac, ab = economise(atp, F(0), za, 11)
zn = F(1, 8) ** 2  # the near range |t| <= 1/8
nc, nb = economise(atp, F(0), zn, 6)

print("/* log: R(z) = z*(L1 + z*(L2 + ...)), cut error %.2e of R/z */" % float(lb))
for i, c in enumerate(lc):
    print("L%d = %s" % (i + 1, lit(c)))
print("/* atan: P(z) = A0 + z*(A1 + ...), cut error %.2e */" % float(ab))
for i, c in enumerate(ac):
    print("A%d = %s" % (i, lit(c)))
print("/* atan near 0: P(z) = B0 + z*(B1 + ...), |t| <= 1/8, cut error %.2e */" % float(nb))
for i, c in enumerate(nc):
    print("B%d = %s" % (i, lit(c)))
hi, lo = split(ln2, 32)
print("ln2 head %s (%s), tail %s" % (lit(hi), float(hi).hex(), lit(lo)))
for name, v in consts:
    hi = F(float(v))
    print("atan(%s) head %s tail %s" % (name, lit(hi), lit(v - hi)))
