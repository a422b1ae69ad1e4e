"""The time of a run through the Python module against the command line
program: each bundled example (read, solve, and the field at its points or
on its grid) and a circle of 4000 nodes (solve alone), by the wall clock,
runs interleaved, the median of each.  A benchmark, not a test.

    PYTHONPATH=build/python python3 bench/python_vs_cli.py [build/kavor] [runs]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

import kavor

HERE = os.path.dirname(os.path.abspath(__file__))
EXE = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "kavor"))
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 5
THREADS = int(os.environ.get("KAVOR_THREADS", "1"))


def circle(n):
    a = 2 * np.pi * np.arange(n) / n
    b = [(np.cos(t), np.sin(t), 0 if k % 2 else 1, np.cos(t)) for k, t in enumerate(a)]
    b[-1] = b[-1][:2] + (b[-1][2] + 3, b[-1][3])
    return kavor.Problem(b, title="circle")


def python_run(path):
    p = kavor.read(path)
    s = kavor.solve(p, threads=THREADS)
    if p.points is not None:
        s.field(p.points)
    elif p.grid is not None:
        s.grid(p.grid)


def cli_run(path, d):
    env = dict(os.environ, KAVOR_THREADS=str(THREADS))
    subprocess.run([EXE, path], cwd=d, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)


def timed(f):
    t = time.perf_counter()
    f()
    return time.perf_counter() - t


with tempfile.TemporaryDirectory() as d:
    cases = [(n, os.path.join(HERE, "..", "examples", n + ".dat")) for n in ("annulus", "channel", "cylinders", "heat")]
    big = os.path.join(d, "circle4000.dat")
    kavor.write(circle(4000), big)
    cases.append(("Nb=4000", big))
    print("%-10s %5s %12s %12s %7s" % ("problem", "runs", "python [s]", "kavor [s]", "ratio"))
    for name, path in cases:
        runs = RUNS if name != "Nb=4000" else max(1, RUNS // 2)
        tp, tc = [], []
        for _ in range(runs):
            tp.append(timed(lambda: python_run(path)))
            tc.append(timed(lambda: cli_run(path, d)))
        mp, mc = statistics.median(tp), statistics.median(tc)
        print("%-10s %5d %12.4f %12.4f %7.3f" % (name, runs, mp, mc, mp / mc))
