"""KAVOR from Python: a channel past a round obstacle.

The potential U is 0 on the channel's left end and 1 on its right end; its
walls and the obstacle are insulated (dU/dN = 0).  The script solves the
problem, draws U as filled contours and its gradient as arrows, and prints
the net flux through each boundary.

    PYTHONPATH=build/python python3 examples/from_python.py [picture.png]
"""
import sys

import matplotlib

matplotlib.use("Agg")  # drawing to a file; leave this out in a notebook
import matplotlib.pyplot as plt
import numpy as np

import kavor

# the channel 0..3 x 0..1, counter-clockwise from the lower left corner:
# kind 0 gives U, kind 1 gives dU/dN; the last point of a boundary adds 3
n = 24
bottom = [(3 * i / n, 0.0, 1, 0.0) for i in range(n)]
right = [(3.0, i / 8, 0, 1.0) for i in range(8)]
top = [(3 - 3 * i / n, 1.0, 1, 0.0) for i in range(n)]
left = [(0.0, 1 - i / 8, 0, 0.0) for i in range(8)]
channel = bottom + right + top + left
channel[-1] = channel[-1][:2] + (channel[-1][2] + 3, channel[-1][3])

# the obstacle, a circle of radius 0.2 about (1.5, 0.5), insulated
m = 32
t = 2 * np.pi * np.arange(m) / m
obstacle = [(1.5 + 0.2 * np.cos(a), 0.5 + 0.2 * np.sin(a), 1, 0.0) for a in t]
obstacle[-1] = obstacle[-1][:2] + (4, 0.0)

problem = kavor.Problem(boundaries=channel + obstacle, title="channel past an obstacle")
solution = kavor.solve(problem)

X, Y, U, Ux, Uy = solution.grid(4000)
fig, ax = plt.subplots(figsize=(7.5, 2.8))
filled = ax.contourf(X, Y, U, levels=16, cmap="viridis")
fig.colorbar(filled, ax=ax, label="U")
k = (slice(None, None, 3), slice(None, None, 3))
ax.quiver(X[k[1]], Y[k[0]], Ux[k], Uy[k], color="white", scale=12, width=0.004)
ax.fill(1.5 + 0.2 * np.cos(t), 0.5 + 0.2 * np.sin(t), color="lightgray")
ax.set_aspect("equal")
ax.set_title("U and grad U")
fig.tight_layout()
fig.savefig(sys.argv[1] if len(sys.argv) > 1 else "from-python.png", dpi=100)

for b in range(solution.boundaries):
    print(f"net flux through boundary {b}: {solution.net_flux(b):+.3e}")
