#!/usr/bin/python3
"""High-precision element weights for the tests of the closed form.

For an element of length L seen from a point at distance R = 3 from its
middle (along the element's line, across it, and obliquely), L/R from 1 down
to 1e-12, and at the degenerate positions, prints one C++ table row per
position: the six coordinates (exact, as hexadecimal doubles) and G1, G2,
H1, H2 evaluated from those exact coordinates in 80-digit arithmetic
(mpmath), rounded once to double.  The closed form is the literal one; at
80 digits its cancellations cost nothing.  Run with Debian's python3 and
python3-mpmath: /usr/bin/python3 tools/element_table.py
"""
import math
from mpmath import mp, mpf, log, atan2, sqrt

mp.dps = 80


def weights(x, y, x1, y1, x2, y2):
    x, y, x1, y1, x2, y2 = map(mpf, (x, y, x1, y1, x2, y2))
    ex, ey = x2 - x1, y2 - y1
    dx, dy, fx, fy = x - x1, y - y1, x - x2, y - y2
    L2 = ex * ex + ey * ey
    L = sqrt(L2)
    a = ex * dx + ey * dy
    b = L2 - a
    c = ex * dy - ey * dx
    r1, r2 = dx * dx + dy * dy, fx * fx + fy * fy
    l1, l2 = log(r1), log(r2)
    th = atan2(c, dx * fx + dy * fy)  # the angle from -d1 to -d2
    I0 = L - (a * l1 + b * l2) / (2 * L) - (c / L) * th
    I1 = -(r2 * l2 - r1 * l1 - (b - a)) / 4
    q = c / (2 * L2) * (l2 - l1)
    return [(b * I0 - L * I1) / L2, (a * I0 + L * I1) / L2, -(b / L2) * th + q, -(a / L2) * th - q]


def row(name, p, n1, n2):
    w = weights(*p, *n1, *n2)
    xs = ", ".join(float(v).hex() for v in (*p, *n1, *n2))
    ws = ", ".join("%.17g" % float(v) for v in w)
    print('    {"%s", %s, %s},' % (name, xs, ws))


def main():
    R = 3.0
    ux, uy = 0.6, 0.8  # the element's direction
    x1, y1 = 0.3, 0.7
    for k in range(0, 13, 2):
        L = 10.0 ** -k
        x2, y2 = x1 + L * ux, y1 + L * uy
        mx, my = (x1 + x2) / 2, (y1 + y2) / 2
        for name, (dx, dy) in (("along", (ux, uy)), ("across", (-uy, ux)),
                               ("oblique", (math.cos(1.0), math.sin(1.0)))):
            row("%s L/R=1e-%d" % (name, k), (mx + R * dx, my + R * dy), (x1, y1), (x2, y2))
            if name == "along":
                row("behind L/R=1e-%d" % k, (mx - R * dx, my - R * dy), (x1, y1), (x2, y2))
    # exactly on the element's line: outside it, and on it
    for L in (2.0, 2.0 ** -30):
        row("in line, outside, L=%g" % L, (4.0, 2.0), (1.0, 2.0), (1.0 + L, 2.0))
        row("on the element, L=%g" % L, (1.0 + L / 4, 2.0), (1.0, 2.0), (1.0 + L, 2.0))


if __name__ == "__main__":
    main()
