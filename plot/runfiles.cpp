/* runfiles.cpp: the result files of a run as the plotting routines need
 * them: the outline, the velocity rows, the potential triangles, the
 * window of the vector command file, the levels of the contour one and
 * the boundary potentials of the results table.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "plot/plot.h"

/* the next line must read exactly w */
static void Expect(Text &t, const char *w)
{
    NeedLine(t);
    if (t.s != w) {
        std::string m = std::string("expected ") + w;
        Bad(t, m.c_str());
    }
}

/* skips lines up to and including line n */
static void SkipTo(Text &t, long n)
{
    while (t.line < n)
        NeedLine(t);
}

/* the next line must hold two numbers a < b, or a <= b when equal ends
   are allowed */
static void Range(Text &t, double &a, double &b, int equal, const char *what)
{
    double v[2];
    NeedLine(t);
    if (Numbers(t.s, v, 2) != 2 || !(v[0] < v[1] || (equal && v[0] == v[1])))
        Bad(t, what);
    a = v[0];
    b = v[1];
}

/* one outline line: x, y and a whole boundary index */
static Pt OutlinePoint(const Text &t, int &b)
{
    double v[3];
    if (Numbers(t.s, v, 3) != 3 || v[2] < 0 || v[2] > 1e9 || v[2] != std::floor(v[2]))
        Bad(t, "expected x y boundary");
    b = (int)v[2];
    return Pt{v[0], v[1]};
}

/* a ring ends at line n: it must have three points at least */
static void CheckRing(const Text &t, const Ring &r, long n)
{
    if (r.p.size() >= 3)
        return;
    char m[80];
    std::snprintf(m, sizeof m, "boundary %d has fewer than three points", r.b);
    Fail("%s line %ld: %s", t.name, n, m);
}

std::vector<Ring> ReadOutline(const char *name)
{
    Text t;
    OpenText(t, name, 1);
    std::vector<Ring> r;
    while (NextLine(t)) {
        int b;
        Pt p = OutlinePoint(t, b);
        if (r.empty() || b != r.back().b) {
            int want = r.empty() ? 0 : r.back().b + 1;
            if (b != want) {
                char m[80];
                std::snprintf(m, sizeof m, "boundary %d where boundary %d was due", b, want);
                Bad(t, m);
            }
            if (!r.empty())
                CheckRing(t, r.back(), t.line - 1);
            r.push_back(Ring{b, {}, {}});
        }
        r.back().p.push_back(p);
    }
    if (r.empty())
        Fail("%s: no boundary points", name);
    CheckRing(t, r.back(), t.line);
    CloseText(t);
    return r;
}

/* line 19: "3 n n" with the number of boundaries */
static void BoundaryCount(Text &t, int nbnd)
{
    double v[3];
    SkipTo(t, 18);
    NeedLine(t);
    if (Numbers(t.s, v, 3) != 3 || v[0] != 3 || v[1] != v[2] || v[1] < 1 || v[1] != std::floor(v[1]))
        Bad(t, "expected 3 and the number of boundaries twice");
    if (v[1] != nbnd) {
        char m[120];
        std::snprintf(m, sizeof m, "%.0f boundaries, but KAVOR.P2D has %d (files of different runs?)", v[1], nbnd);
        Bad(t, m);
    }
}

Win ReadVectorCommand(const char *name, int nbnd)
{
    Text t;
    OpenText(t, name, 1);
    Win w;
    Expect(t, "QM4");
    SkipTo(t, 10);
    Expect(t, "X");
    Range(t, w.x0, w.x1, 0, "expected two numbers X0 < X1");
    Expect(t, "Y");
    Range(t, w.y0, w.y1, 0, "expected two numbers Y0 < Y1");
    BoundaryCount(t, nbnd);
    CloseText(t);
    return w;
}

int ReadVelocity(const char *name, std::vector<Vel> &v)
{
    Text t;
    if (!OpenText(t, name, 0))
        return 0;
    while (NextLine(t)) {
        double a[5];
        if (Numbers(t.s, a, 5) != 5)
            Bad(t, "expected five numbers x y dU/dy -dU/dx U");
        v.push_back(Vel{a[0], a[1], a[2], a[3], a[4]});
    }
    CloseText(t);
    return 1;
}

/* line 7: Umin Umax step, at most 1000 steps */
static void LevelLine(Text &t, Levels &l)
{
    double v[3];
    SkipTo(t, 6);
    NeedLine(t);
    if (Numbers(t.s, v, 3) != 3 || !(v[0] <= v[1]) || (v[1] > v[0] && !(v[2] > 0)))
        Bad(t, "expected Umin Umax step with Umin <= Umax and step > 0");
    if (v[1] > v[0] && (v[1] - v[0]) / v[2] > 1000)
        Bad(t, "more than 1000 levels");
    l.umin = v[0];
    l.umax = v[1];
    l.step = v[2];
}

int ReadContourCommand(const char *name, Levels &l)
{
    Text t;
    if (!OpenText(t, name, 0))
        return 0;
    Expect(t, "QM4");
    LevelLine(t, l);
    SkipTo(t, 8);
    Expect(t, "X");
    Range(t, l.ext.x0, l.ext.x1, 1, "expected two numbers Xmin <= Xmax");
    Expect(t, "Y");
    Range(t, l.ext.y0, l.ext.y1, 1, "expected two numbers Ymin <= Ymax");
    CloseText(t);
    return 1;
}

std::vector<Tri> ReadTriangles(const char *name)
{
    Text t;
    OpenText(t, name, 1);
    NeedLine(t);
    if (t.s.compare(0, 10, "*TRIANGLES") != 0)
        Bad(t, "expected the header *TRIANGLES");
    std::vector<Tri> r;
    while (NextLine(t)) {
        double a[9];
        if (Numbers(t.s, a, 9) != 9)
            Bad(t, "expected nine numbers x1 y1 U1 x2 y2 U2 x3 y3 U3");
        Tri g;
        for (int k = 0; k < 3; k++) {
            g.p[k] = Pt{a[3 * k], a[3 * k + 1]};
            g.u[k] = a[3 * k + 2];
        }
        r.push_back(g);
    }
    CloseText(t);
    return r;
}

/* one row of the results table: its line, boundary, point and U */
struct Row {
    long line;
    int b;
    Pt p;
    double U;
};

/* row n of the results table: "pnt bou X Y U dU/dN dU/dT" with pnt n and
   the given one of the last three values marked "*" */
static Row ResultRow(const Text &t, long n)
{
    std::string s = t.s;
    size_t k = s.find('*');
    if (k != std::string::npos)
        s[k] = ' ';
    double v[7];
    if (k == std::string::npos || s.find('*') != std::string::npos || Numbers(s, v, 7) != 7 || v[1] < 0 ||
        v[1] > 1e9 || v[1] != std::floor(v[1]))
        Bad(t, "expected pnt bou X Y U dU/dN dU/dT, one of the last three marked *");
    if (v[0] != n) {
        char m[80];
        std::snprintf(m, sizeof m, "point %.9G where point %ld was due", v[0], n);
        Bad(t, m);
    }
    return Row{t.line, (int)v[1], Pt{v[2], v[3]}, v[4]};
}

/* the number of nodes of a ring: its points but the first, when that
   repeats the last as kavor writes it */
static long Nodes(const Ring &g)
{
    const Pt &a = g.p.front(), &b = g.p.back();
    return (long)g.p.size() - (a.x == b.x && a.y == b.y);
}

/* x rounded to three significant digits, as the results table prints it */
static double Three(double x)
{
    char b[40];
    std::snprintf(b, sizeof b, "%.2E", x);
    return std::strtod(b, nullptr);
}

/* whether a coordinate c of the outline, printed to nine significant
   digits, and t of the results table, printed to three, can come from the
   same number a.  a lies within half a unit of the ninth digit of c, less
   than 6e-9 |c|, and t is a rounded to three digits; that rounding never
   decreases as its argument grows, so t lies between the roundings of the
   ends of the interval.  Rounding c itself would not do: an a just past a
   three-digit midpoint may print to nine digits as the midpoint, which then
   rounds the other way. */
static int Same(double c, double t)
{
    double h = 6e-9 * std::fabs(c);
    return Three(c - h) <= t && t <= Three(c + h);
}

static int Fits(const Row &a, Pt p)
{
    return Same(p.x, a.p.x) && Same(p.y, a.p.y);
}

/* gives the nodes of ring g, whose first point is on outline line l, the
   U of the rows a[0..n-1] of its boundary.

   Three digits do not tell the nodes of a fine boundary apart, so the
   rows are not looked up by their coordinates alone.  The table lists the
   nodes in input order, the outline in the oriented order, which is the
   input order or, where kavor turned the boundary round, the reverse one;
   the coordinates decide which, and every node must fit its row.  Where
   both orders fit (a boundary too small beside its distance from the
   origin for three digits to show its shape), a node whose U differs
   between the two orders is left unknown. */
static void Match(const Text &t, Ring &g, long l, const Row *a)
{
    long n = Nodes(g), c = (long)g.p.size() - n, f = 0, v = 0;
    const Pt *p = g.p.data() + c;
    while (f < n && Fits(a[f], p[f]))
        f++;
    while (v < n && Fits(a[v], p[n - 1 - v]))
        v++;
    if (f < n && v < n) {
        /* the row where the order that fits longer fails */
        char m[120];
        long i = std::max(f, v);
        std::snprintf(m, sizeof m, "X Y do not fit KAVOR.P2D line %ld (files of different runs?)",
                      l + c + (f >= v ? f : n - 1 - v));
        Fail("%s line %ld: %s", t.name, a[i].line, m);
    }
    g.U.resize(g.p.size());
    for (long i = 0; i < n; i++) {
        double U = f == n ? a[i].U : a[n - 1 - i].U;
        if (f == n && v == n && a[i].U != a[n - 1 - i].U)
            U = NAN;
        g.U[c + i] = U;
    }
    if (c)
        g.U[0] = g.U[n];
}

void ReadResults(const char *name, std::vector<Ring> &r)
{
    Text t;
    OpenText(t, name, 1);
    Expect(t, "        BOUNDARY POINTS (* indicates boundary condition)");
    Expect(t, "pnt bou      X          Y           U        dU/dN       dU/dT");
    /* the rows must hold the outline's boundaries in turn, each with as
       many nodes */
    std::vector<Row> a;
    size_t b = 0;
    long k = 0, nb = 0;
    for (const Ring &g : r)
        nb += Nodes(g);
    while (NextLine(t)) {
        Row w = ResultRow(t, (long)a.size() + 1);
        while (b < r.size() && k == Nodes(r[b]))
            b++, k = 0;
        char m[120];
        if (b == r.size()) {
            std::snprintf(m, sizeof m, "more points than the %ld of KAVOR.P2D (files of different runs?)", nb);
            Bad(t, m);
        }
        if (w.b != r[b].b) {
            std::snprintf(m, sizeof m, "boundary %d where KAVOR.P2D has boundary %d (files of different runs?)", w.b,
                          r[b].b);
            Bad(t, m);
        }
        a.push_back(w);
        k++;
    }
    if ((long)a.size() != nb) {
        char m[120];
        std::snprintf(m, sizeof m, "%ld points, but KAVOR.P2D has %ld (files of different runs?)", (long)a.size(), nb);
        Bad(t, m);
    }
    long l = 1, i = 0;
    for (Ring &g : r) {
        Match(t, g, l, &a[i]);
        l += (long)g.p.size();
        i += Nodes(g);
    }
    CloseText(t);
}
