"""The Python module against the command line program: the same bits, the
same numbered errors, runs that leave nothing behind, threads, Ctrl-C."""
import csv
import gc
import os
import re
import signal
import subprocess
import sys
import threading

import numpy as np
import pytest

import kavor

EXE = os.environ["KAVOR_EXE"]
EXAMPLES = os.environ["KAVOR_EXAMPLES"]
SOURCE = os.path.dirname(EXAMPLES)
INPUTS = sorted(
    os.path.join(d, f)
    for d in (EXAMPLES, os.path.join(SOURCE, "fuzz", "seeds"), os.path.join(SOURCE, "fuzz", "regressions"))
    for f in os.listdir(d)
    if f.endswith(".dat")
)


def cli(path, cwd, threads=1, solver=None):
    """runs the program on path in cwd: (exit code, stderr)"""
    env = dict(os.environ, KAVOR_THREADS=str(threads))
    env.pop("KAVOR_SOLVER", None)
    r = subprocess.run([EXE] + (["--solver", solver] if solver else []) + [path], cwd=cwd, env=env, capture_output=True)
    return r.returncode, r.stderr.decode("latin-1")


def g9(v):
    """a value as the program's rows show it: %.9G, three exponent digits"""
    return re.sub(r"E([+-])(\d\d)$", r"E\g<1>0\2", "%.9G" % v)


def fatal(e):
    return "\nFatal Error Code: %d\n%s\n" % (e.code, e.message)


def shown(err):
    """the error the program shows at the end of its standard error, after
    any progress lines"""
    return err[err.rfind("\nFatal Error Code: "):]


def expect_table(sol, path):
    """the solution's arrays are KAVOR.CSV's values, bit for bit"""
    with open(path, newline="") as f:
        rows = list(csv.reader(f))[1:]
    assert len(rows) == len(sol.x)
    given = {"U": 0, "dU/dN": 1, "dU/dT": 2, "Robin": 3}
    for i, r in enumerate(rows):
        got = (sol.boundary[i], sol.x[i], sol.y[i], sol.U[i], sol.dUdN[i], sol.dUdT[i], sol.given[i])
        want = (int(r[1]), *map(float, r[2:7]), given[r[7]])
        assert got == want, "row %d" % (i + 1)


def expect_velocity(problem, sol, path):
    """the field at the problem's points or grid gives KAVOR.V2D's rows"""
    if problem.points is not None:
        U, Ux, Uy = sol.field(problem.points)
        x, y = problem.points[:, 0], problem.points[:, 1]
    else:
        X, Y, U, Ux, Uy = sol.grid(problem.grid)
        x, y = np.meshgrid(X, Y)
    keep = ~np.isnan(U)
    rows = zip(x[keep], y[keep], Uy[keep], -Ux[keep], U[keep])
    text = "".join(" ".join(map(g9, r)) + "\r\n" for r in rows)
    with open(path, newline="") as f:
        assert f.read() == text


@pytest.mark.parametrize("threads", [1, 2, 3])
@pytest.mark.parametrize("name", ["annulus", "channel", "cylinders", "heat", "torsion"])
def test_examples_as_the_command_line(name, threads, tmp_path):
    path = os.path.join(EXAMPLES, name + ".dat")
    assert cli(path, tmp_path, threads)[0] == 0
    problem = kavor.read(path)
    sol = kavor.solve(problem, threads=threads)
    expect_table(sol, tmp_path / "KAVOR.CSV")
    expect_velocity(problem, sol, tmp_path / "KAVOR.V2D")
    # the problem written out runs with the command line to the same values
    d = tmp_path / "written"
    d.mkdir()
    kavor.write(problem, str(d / "in.dat"))
    assert cli(str(d / "in.dat"), d)[0] == 0
    expect_table(sol, d / "KAVOR.CSV")


@pytest.mark.parametrize("path", INPUTS, ids=os.path.basename)
def test_every_input_as_the_command_line(path, tmp_path):
    """the fuzzer's seeds and regressions: the same error, code and message,
    or the same values; a problem made of the values read fails alike"""
    rc, err = cli(path, tmp_path)
    try:
        problem = kavor.read(path)
        sol = kavor.solve(problem)
        rebuilt = kavor.Problem(problem.boundaries, problem.points, problem.grid, problem.title)
        if problem.points is not None:
            sol.field(problem.points)
        elif problem.grid is not None:
            sol.grid(problem.grid)
    except kavor.Error as e:
        assert rc == 1 and shown(err) == fatal(e)
        return
    assert rc == 0, err
    assert rebuilt.title == problem.title
    expect_table(sol, tmp_path / "KAVOR.CSV")


BAD = [
    # (name, input text, code); each also as a Problem where it can be one
    ("end of file", "t\n4 0\n0 0 0 0\n", 1036),
    ("counts", "t\nfour 0\n", 1063),
    ("two points", "t\n2 0\n0 0 0 0\n1 0 3 0\n", 1071),
    ("scan", "t\n3 0\n0 0 0 0\n1 x 0 0\n1 1 3 0\n", 1102),
    ("huge", "t\n3 0\n0 0 0 0\n1 1E+101 0 0\n1 1 3 0\n", 1102),
    ("underflow", "t\n3 0\n0 0 0 0\n1 0 0 1e-400\n1 1 3 0\n", 1102),
    ("type", "t\n3 0\n0 0 0 0\n1 0 6 0\n1 1 3 0\n", 1104),
    ("short boundary", "t\n5 0\n0 0 0 0\n1 0 0 0\n1 1 3 0\n2 2 0 0\n3 3 3 0\n", 1129),
    ("degenerate", "t\n3 0\n0 0 0 0\n1 0 0 0\n2 0 3 0\n", 1179),
    ("no U", "t\n3 0\n0 0 1 0\n1 0 1 0\n1 1 4 0\n", 1228),
    ("coincident", "t\n4 0\n0 0 0 0\n1 0 0 0\n1 0 0 0\n0 1 3 0\n", 1248),
    ("bow tie", "t\n4 0\n0 0 0 0\n1 1 0 0\n1 0 0 0\n0 1 3 0\n", 1179),
    ("crossing", "t\n4 0\n0 0 0 0\n3 0 0 0\n0 1 0 0\n1 2 3 0\n", 1236),
    ("repeated", "t\n5 0\n0 0 0 0\n2 0 0 0\n2 2 0 0\n0 2 0 0\n2 0 3 0\n", 1232),
    ("point", "t\n3 1\n0 0 0 0\n1 0 0 0\n0 1 3 0\n0.1 y\n", 1259),
    ("grid", "t\n4 -2000000000\n0 0 0 0\n100000 0 0 1\n100000 0.00001 0 1\n0 0.00001 3 0\n", 820),
]


@pytest.mark.parametrize("name,text,code", BAD, ids=[b[0] for b in BAD])
def test_numbered_errors(name, text, code, tmp_path):
    path = tmp_path / "in.dat"
    path.write_text(text)
    rc, err = cli(str(path), tmp_path)
    with pytest.raises(kavor.Error) as e:
        problem = kavor.read(str(path))
        kavor.solve(problem).grid(problem.grid)
    assert (rc, e.value.code) == (1, code)
    assert shown(err) == fatal(e.value)
    assert str(e.value) == e.value.message


def test_errors_of_problems_built_from_values():
    square = [(0, 0, 0, 0), (1, 0, 0, 0), (1, 1, 0, 1), (0, 1, 3, 1)]
    window = "is not zero and not of magnitude 1E-100 to 1E+100"
    cases = [
        (square[:2], 1071, None),
        ([(0, 0, 0, 0), (1, np.inf, 0, 0), (1, 1, 3, 0)], 1102, "boundaries[1]: y = inf " + window),
        ([(0, 0, 0, 0), (1, 0, 0, float("nan")), (1, 1, 3, 0)], 1102, "boundaries[1]: value = nan " + window),
        ([(0, 0, 0, 0), (1, 0, 0, 0), (-1e101, 1, 3, 0)], 1102, "boundaries[2]: x = -1e+101 " + window),
        ([(0, 0, 0, 0), (1, 0, 2.5, 0), (1, 1, 3, 0)], 1104, None),
        ([(0, 0, 0, 0), (1, 0, -1, 0), (1, 1, 3, 0)], 1104, None),
        ([(0, 0, 1, 0), (1, 0, 1, 0), (1, 1, 4, 0)], 1228, None),
    ]
    for b, code, message in cases:
        with pytest.raises(kavor.Error) as e:
            kavor.Problem(b)
        assert e.value.code == code, b
        if message:
            assert e.value.message == message
    # no file, so no line: the argument, the row and the value
    with pytest.raises(kavor.Error) as e:
        kavor.Problem(square, points=[(0.5, 0.5), (0.5, 1e-200)])
    assert (e.value.code, e.value.message) == (1259, "points[1]: y = 1e-200 " + window)
    with pytest.raises(ValueError):
        kavor.Problem(square, points=[(0.5, 0.5)], grid=10)


def test_arguments_of_a_wrong_type_are_named(tmp_path):
    """a count given as a str or a float, a solver's name as a number: a
    TypeError that names the argument and the type expected, not a cast of
    pybind11's; numpy's integers count as ints"""
    square = [(0, 0, 0, 0), (1, 0, 0, 0), (1, 1, 0, 1), (0, 1, 3, 1)]
    problem = kavor.Problem(square)
    for call, text in [
        (lambda: kavor.solve(problem, threads="2"), "threads is a count of threads from 1 to 1024, an int, not str"),
        (lambda: kavor.solve(problem, threads=2.0), "threads is a count of threads from 1 to 1024, an int, not float"),
        (lambda: kavor.Problem(square, grid="100"), "grid is the number of grid points wanted, an int, not str"),
        (lambda: kavor.Problem(square, grid=1e4), "grid is the number of grid points wanted, an int, not float"),
        (lambda: kavor.solve(problem).grid("9"), "n is the number of grid points wanted, an int, not str"),
        (lambda: kavor.solve(problem, solver=1), "solver is one of dense|fast, a str, or None, not int"),
    ]:
        with pytest.raises(TypeError) as e:
            call()
        assert str(e.value) == text
    assert kavor.Problem(square, grid=np.int32(100)).grid == 100
    assert np.array_equal(kavor.solve(problem, threads=np.int64(2)).U, kavor.solve(problem, threads=1).U)


def test_paths_like_open_takes_them(tmp_path):
    """os.PathLike paths, str or bytes, are taken; a path with a NUL
    character is refused (the system would cut it there: a file "a" for
    "a\\0b.dat") and nothing is written"""
    square = [(0, 0, 0, 0), (1, 0, 0, 0), (1, 1, 0, 1), (0, 1, 3, 1)]
    problem = kavor.Problem(square, title="square")
    kavor.write(problem, tmp_path / "sq.dat")
    assert kavor.read(tmp_path / "sq.dat").title == "square"
    assert kavor.read(os.fsencode(str(tmp_path / "sq.dat"))).title == "square"
    for bad in (str(tmp_path / "a\0b.dat"), tmp_path / "a\0b.dat"):
        with pytest.raises(ValueError, match="NUL"):
            kavor.write(problem, bad)
        with pytest.raises(ValueError, match="NUL"):
            kavor.read(bad)
    assert sorted(os.listdir(tmp_path)) == ["sq.dat"]


EXTENDED_BAD = [
    # (name, input text, code, message): the extended file's own errors
    ("no Uref", "*KAVOR 2\nt\n3 0\n0 0 0 0\n1 0 6 1\n", 1103, "scan error on Xb,Yb,Bc,h,Uref at line 5"),
    ("h negative", "*KAVOR 2\nt\n3 0\n0 0 0 0\n1 0 6 -1 0\n", 1105,
     "Robin coefficient h=-1 at line 5 is negative (dU/dN = h*(Uref-U) needs h >= 0)"),
    ("type 7", "*KAVOR 2\nt\n3 0\n0 0 0 0\n1 0 7 1 0\n", 1106, "unexpected boundary condition type (expected 0-6 or 9)"),
    ("insulated all round", "*KAVOR 2\nt\n3 0\n0 0 6 0 1\n1 0 6 0 1\n1 1 9 0 1\n", 1229,
     "no unique solution: U is given nowhere on the exterior boundary and its Robin nodes (the first point 1) "
     "all have h=0, which fixes no level of U"),
    ("section", "*KAVOR 2\nt\n3 0\n0 0 0 0\n1 0 0 0\n0 1 3 0\nWELLS 1\n", 1261,
     "scan error on SOURCES n or DENSITY f at line 7 (each once at most)"),
    ("source line", "*KAVOR 2\nt\n3 0\n0 0 0 0\n1 0 0 0\n0 1 3 0\nSOURCES 1\n0.2 0.2\n", 1262,
     "scan error on X,Y,Q at line 8"),
    ("source outside", "*KAVOR 2\nt\n3 0\n0 0 0 0\n1 0 0 0\n0 1 3 0\nSOURCES 1\n2 0.2 1\n", 1264,
     "source 1 at X=2,Y=0.2 is not inside external boundary"),
    ("source in a hole", "*KAVOR 2\nt\n6 0\n0 0 0 0\n4 0 0 0\n0 4 3 0\n1 1 1 0\n2 1 1 0\n1 2 4 0\n"
     "SOURCES 1\n1.2 1.2 1\n", 1265, "source 1 at X=1.2,Y=1.2 is on or inside internal boundary 2"),
]


@pytest.mark.parametrize("name,text,code,message", EXTENDED_BAD, ids=[b[0] for b in EXTENDED_BAD])
def test_numbered_errors_of_extended_files(name, text, code, message, tmp_path):
    path = tmp_path / "in.dat"
    path.write_text(text)
    rc, err = cli(str(path), tmp_path)
    with pytest.raises(kavor.Error) as e:
        kavor.read(str(path))
    assert (rc, e.value.code, e.value.message) == (1, code, message)
    assert shown(err) == fatal(e.value)


def convective_plate():
    """a square plate held at U = 0 on its left side, convective elsewhere
    (h = 2, air at 10), with a convective hole (h = 5, air at 30), two wells
    and heat generated in it"""
    n = 12
    side = [(i / n, 0.0) for i in range(n)] + [(1.0, i / n) for i in range(n)]
    side += [(1 - i / n, 1.0) for i in range(n)] + [(0.0, 1 - i / n) for i in range(n)]
    b = [(x, y, 0, 0.0, 0.0) if x == 0.0 and 0 < y < 1 else (x, y, 6, 2.0, 10.0) for x, y in side]
    b[-1] = b[-1][:2] + (3, 0.0, 0.0)
    a = -2 * np.pi * np.arange(16) / 16
    b += [(0.6 + 0.15 * np.cos(t), 0.5 + 0.15 * np.sin(t), 6, 5.0, 30.0) for t in a]
    b[-1] = b[-1][:2] + (9,) + b[-1][3:]
    return b


def test_convective_walls_sources_and_density_as_the_command_line(tmp_path):
    """a problem with convective walls, wells and a density built from
    values: written as an extended file (the marker first), the command line
    gives KAVOR.CSV and KAVOR.V2D of the same bits; read back it is the same
    problem; its balance is the console's, zero to rounding"""
    problem = kavor.Problem(convective_plate(), points=[(0.3, 0.3), (0.25, 0.7), (0.2, 0.2)], title="plate",
                            sources=[(0.3, 0.3, -0.5), (0.8, 0.85, 0.25)], source_density=3.0)
    assert problem.extended and problem.boundaries.shape == (64, 5) and problem.source_density == 3.0
    path = tmp_path / "in.dat"
    kavor.write(problem, str(path))
    text = path.read_text()
    assert text.startswith("*KAVOR 2\nplate\n64 3\n") and "\nSOURCES 2\n" in text and text.endswith("DENSITY 3\n")
    env = dict(os.environ, KAVOR_THREADS="1")
    r = subprocess.run([EXE, str(path)], cwd=tmp_path, env=env, capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    sol = kavor.solve(problem)
    expect_table(sol, tmp_path / "KAVOR.CSV")
    expect_velocity(problem, sol, tmp_path / "KAVOR.V2D")
    assert list(sol.given[:3]) == [3, 3, 3] and sol.given[12 * 4 - 2] == 0
    again = kavor.read(str(path))
    for k in ("boundaries", "points", "sources"):
        assert np.array_equal(getattr(again, k), getattr(problem, k)), k
    assert (again.source_density, again.extended, again.title) == (3.0, True, "plate")
    out, src, area, total = sol.balance
    line = next(l for l in r.stdout.splitlines() if l.startswith("net flux out, sources, f*area, sum"))
    shown_values = [float(v) for v in line[51:].split(",")]
    assert shown_values[:3] == pytest.approx([out, src, area], rel=1e-9, abs=1e-300)
    assert src == -0.25 and area == pytest.approx(3.0 * (1 - np.pi * 0.15 ** 2), rel=1e-2)
    assert abs(total) < 1e-13 and abs(sum(sol.net_flux(b) for b in range(2)) - out) < 1e-15
    # a problem without the new features is as it was
    plain = kavor.Problem([(0, 0, 0, 0), (1, 0, 0, 0), (1, 1, 0, 1), (0, 1, 3, 1)])
    assert not plain.extended and plain.boundaries.shape == (4, 4) and plain.sources is None
    assert plain.source_density is None and kavor.solve(plain).balance is None


def test_errors_of_extended_problems_built_from_values():
    b = convective_plate()
    cases = [
        (dict(boundaries=[r[:4] for r in b]), ValueError),
        (dict(boundaries=b, sources=[(0.3, 0.3)]), ValueError),
        (dict(boundaries=b, sources=[(2, 0.3, 1)]), (1264, "source 1 at X=2,Y=0.3 is not inside external boundary")),
        (dict(boundaries=b, sources=[(0.3, 0.3, np.nan)]), (1262, "scan error on X,Y,Q at line 69")),
        (dict(boundaries=b, sources=[(0.3, 0.3, 1)], source_density=np.inf),
         (1261, "scan error on SOURCES n or DENSITY f at line 70 (each once at most)")),
        (dict(boundaries=b[:5] + [b[5][:3] + (-2.0, 0.0)] + b[6:]),
         (1105, "Robin coefficient h=-2 at line 9 is negative (dU/dN = h*(Uref-U) needs h >= 0)")),
        (dict(boundaries=b[:5] + [b[5][:4] + (np.nan,)] + b[6:]), (1103, "scan error on Xb,Yb,Bc,h,Uref at line 9")),
    ]
    for kw, want in cases:
        if want is ValueError:
            with pytest.raises(ValueError):
                kavor.Problem(**kw)
            continue
        with pytest.raises(kavor.Error) as e:
            kavor.Problem(**kw)
        assert (e.value.code, e.value.message) == want


def test_field_is_the_gradient_and_nan_outside():
    """U = x on the unit square: the field at inner points, NaN outside and
    at a node"""
    n = 16
    b = [(i / n, 0, 1, 0) for i in range(n)] + [(1, i / n, 0, 1) for i in range(n)]
    b += [(1 - i / n, 1, 1, 0) for i in range(n)] + [(0, 1 - i / n, 0, 0) for i in range(n - 1)] + [(0, 1 / n, 3, 0)]
    sol = kavor.solve(kavor.Problem(b))
    U, Ux, Uy = sol.field([(0.3, 0.6), (0.7, 0.2), (2, 0.5), (1, 1)])
    assert np.allclose(U[:2], [0.3, 0.7], atol=1e-2) and np.allclose(Ux[:2], 1, atol=5e-2)
    assert np.allclose(Uy[:2], 0, atol=5e-2)
    assert np.isnan(U[2:]).all() and np.isnan(Ux[2:]).all()
    assert sol.net_flux(0) == pytest.approx(0, abs=1e-9)


def resources():
    """resident memory in kB and the open descriptors"""
    with open("/proc/self/status") as f:
        rss = int(next(line for line in f if line.startswith("VmRSS:")).split()[1])
    return rss, len(os.listdir("/proc/self/fd"))


def test_thousand_runs_leave_nothing_behind(tmp_path):
    """good and failing runs alternately: no growth of memory, no descriptor
    left open; the failures strike while the run holds its model, its open
    input file, or its system"""
    good = kavor.read(os.path.join(EXAMPLES, "annulus.dat"))
    crossing = [(0, 0, 0, 0), (3, 0, 0, 0), (0, 1, 0, 0), (1, 2, 3, 0)]
    bad_file = tmp_path / "bad.dat"
    bad_file.write_text("t\n3 0\n0 0 0 0\n1 0 0 0\n1 x 3 0\n")

    def fail(k):
        with pytest.raises(kavor.Error):
            if k % 2:
                kavor.read(str(bad_file))
            else:
                kavor.Problem(crossing)

    def cycle(n):
        for k in range(n):
            sol = kavor.solve(good, threads=1 + k % 2)
            sol.field(good.points)
            fail(k)
        gc.collect()

    cycle(50)  # the allocator and the pool settle
    before = resources()
    cycle(950)
    after = resources()
    print("RSS %d kB -> %d kB, descriptors %d -> %d" % (before[0], after[0], before[1], after[1]))
    assert after[1] == before[1]
    assert after[0] - before[0] < 2048


def test_runs_on_two_threads():
    """each thread its own runs, overlapping: the same bits as one by one"""
    problems = [kavor.read(os.path.join(EXAMPLES, n + ".dat")) for n in ("annulus", "heat")]
    want = [kavor.solve(p).U.copy() for p in problems]
    got = [[], []]

    def work(i):
        for _ in range(4):
            got[i].append(kavor.solve(problems[i]).U.copy())

    ts = [threading.Thread(target=work, args=(i,)) for i in range(2)]
    for t in ts:
        t.start()
    for t in ts:
        t.join()
    for i in range(2):
        assert len(got[i]) == 4 and all(np.array_equal(u, want[i]) for u in got[i])


def ring(n):
    a = 2 * np.pi * np.arange(n) / n
    b = [(np.cos(t), np.sin(t), 0, np.cos(t)) for t in a]
    b[-1] = b[-1][:2] + (3, b[-1][3])
    return b


def test_ctrl_c_stops_a_long_run():
    """a SIGINT during a solve raises KeyboardInterrupt soon; the next run is
    whole"""
    big = kavor.Problem(ring(2500))
    timer = threading.Timer(0.3, lambda: os.kill(os.getpid(), signal.SIGINT))
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        kavor.solve(big, threads=2)
    timer.join()
    small = kavor.Problem(ring(40))
    assert np.array_equal(kavor.solve(small, threads=2).U, kavor.solve(small, threads=1).U)


def plate(side, holes, per_hole):
    """a square plate, U = x given left and right and dU/dN = 0 above and
    below, with holes x holes round insulated holes"""
    b = []
    for k in range(side):
        b.append((holes * k / side, 0.0, 1, 0.0))
    for k in range(side):
        b.append((float(holes), holes * k / side, 0, float(holes)))
    for k in range(side):
        b.append((holes - holes * k / side, float(holes), 1, 0.0))
    for k in range(side):
        b.append((0.0, holes - holes * k / side, 0, 0.0))
    b[-1] = b[-1][:2] + (3, 0.0)
    for i in range(holes):
        for j in range(holes):
            for k in range(per_hole):
                t = -2 * np.pi * k / per_hole
                b.append((i + 0.5 + 0.3 * np.cos(t), j + 0.5 + 0.3 * np.sin(t), 4 if k == per_hole - 1 else 1, 0.0))
    return b


@pytest.mark.parametrize("threads", [1, 2])
def test_ctrl_c_stops_the_hierarchical_solver(threads):
    """a SIGINT while the hierarchical solver compresses, factorises or
    refines, with the interpreter's thread computing or waiting for a
    worker, raises KeyboardInterrupt from within the solve; the module
    then solves the next problem whole"""
    big = kavor.Problem(plate(500, 6, 160))
    for delay in (0.2, 0.6, 1.0):
        timer = threading.Timer(delay, lambda: os.kill(os.getpid(), signal.SIGINT))
        timer.start()
        with pytest.raises(KeyboardInterrupt):
            kavor.solve(big, threads=threads, solver="fast")
        timer.join()
    small = kavor.Problem(ring(40))
    assert np.array_equal(kavor.solve(small, threads=2).U, kavor.solve(small, threads=1).U)


@pytest.mark.parametrize("solver", kavor.SOLVERS)
def test_each_solver_as_the_command_line(solver, tmp_path):
    """every solver of the program's table, named as the command line names
    it, to the command line's values; a name of none is refused"""
    path = os.path.join(EXAMPLES, "cylinders.dat")
    assert cli(path, tmp_path, solver=solver)[0] == 0
    expect_table(kavor.solve(kavor.read(path), solver=solver), tmp_path / "KAVOR.CSV")
    with pytest.raises(ValueError, match="solver is one of dense|fast"):
        kavor.solve(kavor.read(path), solver="Fast")


def test_module_face():
    assert re.fullmatch(r"\d+\.\d+", kavor.__version__)
    for f in (kavor.read, kavor.solve, kavor.write, kavor.Problem, kavor.Solution.field, kavor.Solution.grid):
        assert f.__doc__
    assert issubclass(kavor.Error, Exception)


def test_notebook_example(tmp_path):
    picture = tmp_path / "picture.png"
    r = subprocess.run(
        [sys.executable, os.path.join(EXAMPLES, "from_python.py"), str(picture)], capture_output=True, text=True
    )
    assert r.returncode == 0, r.stderr
    assert re.fullmatch(r"(net flux through boundary \d: [-+]\d\.\d{3}e[-+]\d\d\n){2}", r.stdout)
    assert picture.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
