#!/usr/bin/python3
"""High-precision boundary solutions of two inputs with one short element,
for the tests of the closed form.

For each input prints its boundary lines and the solution of the program's
discrete system (the same closed forms and self weights, the same
collocation and arrangement by boundary-condition class) assembled and
solved in 50-digit arithmetic (mpmath) from the exact doubles of the input:
dU/dN at the nodes where U is given, U where dU/dN is given.  The rows of H
are closed by the diagonal, so that they sum to zero.
Run with Debian's python3 and python3-mpmath.
"""
import math
from mpmath import mp, mpf, log, sqrt, matrix, lu_solve

from element_table import weights

mp.dps = 50


def solve(nodes):
    """nodes: (x, y, class, value) counter-clockwise, one boundary"""
    n = len(nodes)
    X = [mpf(p[0]) for p in nodes]
    Y = [mpf(p[1]) for p in nodes]
    G = [[mpf(0)] * n for _ in range(n)]
    H = [[mpf(0)] * n for _ in range(n)]
    for i in range(n):
        for j in range(n):
            k = (j + 1) % n
            if i in (j, k):
                L = sqrt((X[k] - X[j]) ** 2 + (Y[k] - Y[j]) ** 2)
                gn, gf = (mpf(1.5) - log(L)) * L / 2, (mpf(0.5) - log(L)) * L / 2
                G[i][j] += gn if j == i else gf
                G[i][k] += gf if j == i else gn
                continue
            g1, g2, h1, h2 = weights(X[i], Y[i], X[j], Y[j], X[k], Y[k])
            H[i][i] -= h1 + h2
            H[i][j] += h1
            G[i][j] += g1
            H[i][k] += h2
            G[i][k] += g2
    A = matrix(n, n)
    rhs = matrix(n, 1)
    for i in range(n):
        for l in range(n):
            cls, v = nodes[l][2], mpf(nodes[l][3])
            if cls == 0:  # dU/dN unknown
                A[i, l] = -G[i][l]
                rhs[i] -= H[i][l] * v
            else:  # U unknown
                A[i, l] = H[i][l]
                rhs[i] += G[i][l] * v
    return lu_solve(A, rhs)


def show(name, nodes):
    s = solve(nodes)
    lines = "".join("%r %r %d %r\\n" % (x, y, c + (3 if i == len(nodes) - 1 else 0), v)
                    for i, (x, y, c, v) in enumerate(nodes))
    print('    {"%s", "%s",\n     {%s}},' % (name, lines, ", ".join("%.17g" % float(v) for v in s)))


def U(x, y):  # a harmonic function for the given values
    return x * x - y * y + 0.3 * x


def dUdN(x, y, nx, ny):
    return (2 * x + 0.3) * nx - 2 * y * ny


# four nodes, the element from the third to the fourth 1e-8 of the longest
quad = [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (1.0 - 1e-8, 1.0)]
show("four nodes, one element 1e-8 of the longest",
     [(x, y, 0, U(x, y)) if i % 2 == 0 else (x, y, 1, 0.5 - 0.75 * i / 3) for i, (x, y) in enumerate(quad)])
# a circle of 26 nodes and a 27th close after the first: its element is
# 2e-6 of the others
ring = []
for i in range(26):
    t = 2 * math.pi * i / 26
    ring.append((math.cos(t), math.sin(t)))
    if i == 0:
        t = 2 * math.pi * 2e-6 / 26
        ring.append((math.cos(t), math.sin(t)))
show("27 nodes, one element 2e-6 of the longest",
     [(x, y, 0, U(x, y)) if i % 3 != 1 else (x, y, 1, dUdN(x, y, x, y)) for i, (x, y) in enumerate(ring)])
