#!/usr/bin/env python3
"""Large inputs for timing the reader (kavor's geometry checks).

  gen_read.py plate N [HOLES]   a square plate with a grid of HOLES circular
                                holes (default 1024), about N nodes in all
  gen_read.py circle N          a circle of N nodes

The counts line asks for one internal point and none follows, so kavor
reads and checks the whole boundary, then stops with error 1036 at the
missing point line: a run times the reading alone.
"""
import math
import sys


def ring(cx, cy, r, n, clockwise):
    s = -1 if clockwise else 1
    return [(cx + r * math.cos(s * 2 * math.pi * k / n),
             cy + r * math.sin(s * 2 * math.pi * k / n)) for k in range(n)]


def plate(n, holes):
    side = int(math.isqrt(holes))
    holes = side * side
    outer = max(4, n // 5) // 4 * 4  # a fifth of the nodes on the plate's edge
    per_hole = max(3, (n - outer) // holes)
    m = outer // 4
    edge = []
    for k in range(m):
        edge.append((k / m * side, 0.0))
    for k in range(m):
        edge.append((float(side), k / m * side))
    for k in range(m):
        edge.append((side - k / m * side, float(side)))
    for k in range(m):
        edge.append((0.0, side - k / m * side))
    bounds = [(edge, 0, 1.0)]
    for i in range(side):
        for j in range(side):
            bounds.append((ring(i + 0.5, j + 0.5, 0.3, per_hole, True), 1, 0.0))
    return bounds


def circle(n):
    return [(ring(0.0, 0.0, 1.0, n, False), 0, 1.0)]


def main():
    kind, n = sys.argv[1], int(sys.argv[2])
    bounds = plate(n, int(sys.argv[3]) if len(sys.argv) > 3 else 1024) if kind == "plate" else circle(n)
    out = sys.stdout
    out.write("reader timing: %s of %d nodes\n" % (kind, n))
    out.write("%d 1\n" % sum(len(b[0]) for b in bounds))
    for pts, t, v in bounds:
        for k, (x, y) in enumerate(pts):
            out.write("%.17g %.17g %d %g\n" % (x, y, t + 3 if k == len(pts) - 1 else t, v))


if __name__ == "__main__":
    main()
