/* runfiles.cpp: the result files of a run as the plotting routines need
 * them: the outline, the velocity rows, the window of the vector command
 * file, the levels of the contour one, and
 * the full-precision results table with the boundary potentials and net
 * fluxes it gives.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "plot/plot.h"

/* the next line must read exactly w */
static void Expect(Lines &t, const char *w)
{
    NeedLine(t);
    if (t.s != w) {
        std::string m = std::string("expected ") + w;
        Bad(t, m.c_str());
    }
}

/* a point of a run file: kavor reads and writes no coordinate beyond
   1E+100, and beyond it the picture's scale would overflow */
static void CheckPoint(const Lines &t, Pt p)
{
    if (!(std::fabs(p.x) <= 1e100 && std::fabs(p.y) <= 1e100))
        Bad(t, "x or y beyond 1E+100, not a point of a KAVOR run");
}

/* skips lines up to and including line n */
static void SkipTo(Lines &t, long n)
{
    while (t.line < n)
        NeedLine(t);
}

/* the next line must hold two numbers a < b, or a <= b when equal ends
   are allowed */
static void Range(Lines &t, double &a, double &b, int equal, const char *what)
{
    double v[2];
    NeedLine(t);
    if (Numbers(t.s, v, 2) != 2 || !(v[0] < v[1] || (equal && v[0] == v[1])))
        Bad(t, what);
    CheckPoint(t, Pt{v[0], v[1]});
    a = v[0];
    b = v[1];
}

/* one outline line: x, y and a whole boundary index */
static Pt OutlinePoint(const Lines &t, int &b)
{
    double v[3];
    if (Numbers(t.s, v, 3) != 3 || v[2] < 0 || v[2] > 1e9 || v[2] != std::floor(v[2]))
        Bad(t, "expected x y boundary");
    b = (int)v[2];
    CheckPoint(t, Pt{v[0], v[1]});
    return Pt{v[0], v[1]};
}

/* a ring ends at line n: it must have three points at least */
static void CheckRing(const Lines &t, const Ring &r, long n)
{
    if (r.p.size() >= 3)
        return;
    char m[80];
    std::snprintf(m, sizeof m, "boundary %d has fewer than three points", r.b);
    Fail("%s line %ld: %s", t.name.c_str(), n, m);
}

std::vector<Ring> ReadOutline(const char *name)
{
    Lines t;
    LoadText(t, name, 1);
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
    CheckRead(t);
    return r;
}

/* line 19: "3 n n" with the number of boundaries */
static void BoundaryCount(Lines &t, int nbnd)
{
    double v[3];
    SkipTo(t, 18);
    NeedLine(t);
    if (Numbers(t.s, v, 3) != 3 || v[0] != 3 || v[1] != v[2] || v[1] < 1 || v[1] != std::floor(v[1]))
        Bad(t, "expected 3 and the number of boundaries twice");
    if (v[1] != nbnd) {
        char m[120];
        std::snprintf(m, sizeof m, "%.9G boundaries, but KAVOR.P2D has %d (files of different runs?)", v[1], nbnd);
        Bad(t, m);
    }
}

Win ReadVectorCommand(const char *name, int nbnd)
{
    Lines t;
    LoadText(t, name, 1);
    Win w;
    Expect(t, "QM4");
    SkipTo(t, 10);
    Expect(t, "X");
    Range(t, w.x0, w.x1, 0, "expected two numbers X0 < X1");
    Expect(t, "Y");
    Range(t, w.y0, w.y1, 0, "expected two numbers Y0 < Y1");
    BoundaryCount(t, nbnd);
    CheckRead(t);
    return w;
}

int ReadVelocity(const char *name, std::vector<Vel> &v)
{
    Lines t;
    if (!LoadText(t, name, 0))
        return 0;
    while (NextLine(t)) {
        double a[5];
        if (Numbers(t.s, a, 5) != 5)
            Bad(t, "expected five numbers x y dU/dy -dU/dx U");
        CheckPoint(t, Pt{a[0], a[1]});
        v.push_back(Vel{a[0], a[1], a[2], a[3], a[4]});
    }
    CheckRead(t);
    return 1;
}

/* line 7: Umin Umax step, at most 1000 steps */
static void LevelLine(Lines &t, Levels &l)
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
    Lines t;
    if (!LoadText(t, name, 0))
        return 0;
    Expect(t, "QM4");
    LevelLine(t, l);
    SkipTo(t, 8);
    Expect(t, "X");
    Range(t, l.ext.x0, l.ext.x1, 1, "expected two numbers Xmin <= Xmax");
    Expect(t, "Y");
    Range(t, l.ext.y0, l.ext.y1, 1, "expected two numbers Ymin <= Ymax");
    CheckRead(t);
    return 1;
}

/* the fields of a comma-separated line */
static std::vector<std::string> Fields(const std::string &s)
{
    std::vector<std::string> f(1);
    for (char c : s)
        if (c == ',')
            f.emplace_back();
        else
            f.back() += c;
    return f;
}

/* a field that must be one finite number */
static int Real(const std::string &f, double &x)
{
    return !f.empty() && f.find_first_of(" \t") == std::string::npos && Numbers(f, &x, 1) == 1;
}

/* row n of the table: "point,boundary,x,y,U,dU/dN,dU/dT,given" with point
   n and boundary b or the one after it */
static Node TableRow(const Lines &t, long n, int b)
{
    static const char *Form = "expected point,boundary,x,y,U,dU/dN,dU/dT,given";
    std::vector<std::string> f = Fields(t.s);
    double v[7];
    int ok = f.size() == 8 && (f[7] == "U" || f[7] == "dU/dN" || f[7] == "dU/dT" || f[7] == "Robin");
    for (int k = 0; ok && k < 7; k++)
        ok = Real(f[k], v[k]);
    if (!ok || v[1] < 0 || v[1] > 1e9 || v[1] != std::floor(v[1]))
        Bad(t, Form);
    char m[80];
    if (v[0] != n) {
        /* the field as written: a number near n would print as n */
        std::string w = "point " + f[0].substr(0, 30) + (f[0].size() > 30 ? "..." : "") + " where point " +
                        std::to_string(n) + " was due";
        Bad(t, w.c_str());
    }
    if (v[1] != b && v[1] != b + 1) {
        std::snprintf(m, sizeof m, "boundary %.0f where boundary %d or %d was due", v[1], b, b + 1);
        Bad(t, m);
    }
    Node a{(int)v[1], Pt{v[2], v[3]}, v[4], v[5], v[6]};
    CheckPoint(t, a.p);
    return a;
}

int ReadSources(const char *name, std::vector<Src> &s)
{
    FILE *f = std::fopen(name, "rb");
    if (!f)
        return 0;
    std::fclose(f);
    Lines t;
    LoadText(t, name, 1);
    Expect(t, "kind,x,y,strength,total");
    while (NextLine(t)) {
        std::vector<std::string> k = Fields(t.s);
        double v[4];
        int ok = k.size() == 5 && (k[0] == "point" || k[0] == "density");
        for (int i = 0; ok && i < 4; i++)
            ok = Real(k[i + 1], v[i]);
        if (!ok)
            Bad(t, "expected kind,x,y,strength,total, the kind point or density");
        s.push_back(Src{k[0] == "density", v[0], v[1], v[2], v[3]});
        CheckPoint(t, Pt{v[0], v[1]});
    }
    CheckRead(t);
    return 1;
}

std::vector<Node> ReadTable(const char *name)
{
    Lines t;
    LoadText(t, name, 1);
    Expect(t, "point,boundary,x,y,U,dU/dN,dU/dT,given");
    std::vector<Node> a;
    while (NextLine(t))
        a.push_back(TableRow(t, (long)a.size() + 1, a.empty() ? -1 : a.back().b));
    if (a.empty())
        Fail("%s: no boundary points", name);
    CheckRead(t);
    return a;
}

/* the number of nodes of a ring: its points but the first, when that
   repeats the last as kavor writes it */
static long Nodes(const Ring &g)
{
    const Pt &a = g.p.front(), &b = g.p.back();
    return (long)g.p.size() - (a.x == b.x && a.y == b.y);
}

/* x as the outline prints it, to nine significant digits */
static double Nine(double x)
{
    char b[40];
    std::snprintf(b, sizeof b, "%.9G", x);
    return std::strtod(b, nullptr);
}

/* whether the table's point a is the outline's point p */
static int Fits(const Node &a, Pt p)
{
    return Nine(a.p.x) == p.x && Nine(a.p.y) == p.y;
}

/* gives the nodes of ring g, whose first point is on outline line l, the
   U of the rows a[0..n-1] of its boundary, which the table holds on lines
   from r on.  The table lists the nodes in input order, the outline in the
   oriented order, which is the input order or, where kavor turned the
   boundary round, the reverse one; the coordinates decide which. */
static void Match(const char *name, Ring &g, long l, const Node *a, long r)
{
    long n = Nodes(g), c = (long)g.p.size() - n, f = 0, v = 0;
    const Pt *p = g.p.data() + c;
    while (f < n && Fits(a[f], p[f]))
        f++;
    while (v < n && Fits(a[v], p[n - 1 - v]))
        v++;
    if (f < n && v < n) {
        /* the row where the order that fits longer fails */
        long i = std::max(f, v);
        Fail("%s line %ld: x y do not fit KAVOR.P2D line %ld (files of different runs?)", name, r + i,
             l + c + (f >= v ? f : n - 1 - v));
    }
    g.U.resize(g.p.size());
    for (long i = 0; i < n; i++)
        g.U[c + i] = f == n ? a[i].U : a[n - 1 - i].U;
    if (c)
        g.U[0] = g.U[n];
}

void MatchTable(const char *name, const std::vector<Node> &a, std::vector<Ring> &r)
{
    long l = 1, i = 0;
    for (Ring &g : r) {
        long n = 0;
        while (i + n < (long)a.size() && a[i + n].b == g.b)
            n++;
        if (n != Nodes(g))
            Fail("%s: boundary %d has %ld points, but KAVOR.P2D has %ld (files of different runs?)", name, g.b, n,
                 Nodes(g));
        Match(name, g, l, &a[i], i + 2);
        l += (long)g.p.size();
        i += n;
    }
    if (i != (long)a.size())
        Fail("%s line %ld: boundary %d, but KAVOR.P2D has %zu boundaries (files of different runs?)", name, i + 2, a[i].b,
             r.size());
}

std::vector<Flux> NetFlux(const std::vector<Node> &a)
{
    std::vector<Flux> f;
    for (size_t s = 0, e; s < a.size(); s = e) {
        for (e = s; e < a.size() && a[e].b == a[s].b;)
            e++;
        Flux g{a[s].b, 0, 0, a[s].U, a[s].U};
        for (size_t i = s; i < e; i++) {
            /* the element from node i to the next, dU/dN linear along it */
            const Node &p = a[i], &q = a[i + 1 < e ? i + 1 : s];
            double h = std::hypot(q.p.x - p.p.x, q.p.y - p.p.y);
            g.len += h;
            g.flux += h * (p.dN + q.dN) / 2;
            g.umin = std::min(g.umin, p.U);
            g.umax = std::max(g.umax, p.U);
        }
        f.push_back(g);
    }
    return f;
}

/* the outline's elements sorted into horizontal strips, for telling
   whether a point lies in the region: strip k spans y from y0 + k h to
   y0 + (k + 1) h, and holds the elements that come within tol of it */
struct Strips {
    double y0, h, tol;
    std::vector<std::vector<std::pair<Pt, Pt>>> e;
};

static long StripOf(const Strips &s, double y)
{
    double k = std::floor((y - s.y0) / s.h);
    long n = (long)s.e.size();
    return !(k >= 0) ? 0 : k >= n ? n - 1 : (long)k;
}

static Strips MakeStrips(const std::vector<Ring> &r, const Win &w, double tol)
{
    std::vector<std::pair<Pt, Pt>> all;
    for (const Ring &g : r)
        for (size_t i = 0; i < g.p.size(); i++)
            all.push_back({g.p[i], g.p[(i + 1) % g.p.size()]});
    Strips s;
    s.tol = tol;
    s.y0 = w.y0 - tol;
    double height = w.y1 - w.y0 + 2 * tol, spans = 0;
    for (const auto &a : all)
        spans += (std::fabs(a.second.y - a.first.y) + 2 * tol) / height;
    /* about one element a strip, and some 32 strips an element at most in
       all, so that the strips take linear room */
    double n = (double)all.size();
    if (spans * n > 32 * n)
        n = std::max(1.0, std::floor(32 * n / spans));
    s.e.resize((size_t)n);
    s.h = height / n;
    for (const auto &a : all) {
        long k0 = StripOf(s, std::min(a.first.y, a.second.y) - tol), k1 = StripOf(s, std::max(a.first.y, a.second.y) + tol);
        for (long k = k0; k <= k1; k++)
            s.e[k].push_back(a);
    }
    return s;
}

/* whether p is in the region or within tol of its boundary: an odd
   number of the outline's elements cross the ray from p to the right */
static int InRegion(const Strips &s, Pt p)
{
    int odd = 0;
    for (const auto &a : s.e[StripOf(s, p.y)]) {
        Pt u = a.first, v = a.second;
        double dx = v.x - u.x, dy = v.y - u.y, l2 = dx * dx + dy * dy;
        double f = l2 > 0 ? std::max(0.0, std::min(1.0, ((p.x - u.x) * dx + (p.y - u.y) * dy) / l2)) : 0;
        if (std::hypot(p.x - u.x - f * dx, p.y - u.y - f * dy) <= s.tol)
            return 1;
        if ((u.y > p.y) != (v.y > p.y) && p.x < u.x + (p.y - u.y) / dy * dx)
            odd ^= 1;
    }
    return odd;
}

void CheckRows(const char *name, const std::vector<Vel> &v, const std::vector<Ring> &r)
{
    if (v.empty())
        return;
    Win w = Bounds(r);
    /* both files give coordinates to nine digits */
    double big = std::max({std::fabs(w.x0), std::fabs(w.x1), std::fabs(w.y0), std::fabs(w.y1), w.x1 - w.x0, w.y1 - w.y0});
    double tol = 2e-8 * big;
    Strips s = MakeStrips(r, w, tol);
    size_t n = 0, first = 0;
    for (size_t i = 0; i < v.size(); i++) {
        Pt p{v[i].x, v[i].y};
        if (!(p.x >= w.x0 - tol && p.x <= w.x1 + tol && p.y >= w.y0 - tol && p.y <= w.y1 + tol) || !InRegion(s, p))
            if (n++ == 0)
                first = i;
    }
    if (n)
        std::fprintf(stderr,
                     "kavor-plot: warning: %zu of the %zu rows of %s lie outside the region of KAVOR.P2D, where no run "
                     "of kavor evaluates U (a file of another run?), the first on line %zu at (%.9G, %.9G)\n",
                     n, v.size(), name, first + 1, v[first].x, v[first].y);
}
