/* boundary.cpp: the line elements chained into closed boundaries, the
 * exterior one found, and the boundary nodes with their conditions.
 *
 * Every node of a line element must end exactly two elements.  No two
 * elements join the same two nodes and none joins a node to itself (the
 * reader sees to that), so every boundary has at least three nodes.  A boundary
 * runs in the direction of its first element in the file; an element it
 * runs against keeps its own direction for dU/dT, whose value is negated
 * there.  A node's condition belongs to the element that ends at it.
 *
 * A dU/dT node's value is the mean of the derivative over the segment from
 * the node written before it, the difference quotient KAVOR's condition is.
 *
 * Corners.  Where two physical groups meet, one node per side: the node
 * itself with the condition of the side that ends there, and a second one
 * moved a small fraction along the next element with that side's
 * condition, so that each side has its own values of U and dU/dN there;
 * not when the next side gives dU/dT, which has its own dU/dN at every node
 * anyway.  The second node lies clear of every node by KAVOR's resolution,
 * or the corner is refused.  Without splitting the node takes the U
 * condition when either side gives U, the mean of the two when both give
 * dU/dN, and otherwise the condition of the side that ends there.
 */
#include <algorithm>
#include <cassert>
#include <cmath>
#include <map>

#include "base/resolution.h"
#include "mesh/mesh.h"

/* small enough that the second node's value stands for its side's value at
   the corner (the shift is far below the elements' own error), large enough
   to stay clear of rounding at ordinary coordinates */
const double SplitFraction = 1e-5;

/* a closed chain: element k runs from node v[k] to node v[k+1] (v[0] after
   the last), forward when fw[k] is set */
struct Chain {
    std::vector<int> v, e;
    std::vector<char> fw;
    double area; /* signed, positive counter-clockwise */
};

/* a curve in no physical group with an end at p, or null */
static const Loose *LooseAt(const Mesh &m, const Node &p)
{
    for (const Loose &c : m.loose)
        for (const Node &q : c.ends)
            /* the geometry's point and the mesh node, each as Gmsh printed it */
            if (std::fabs(q.x - p.x) <= 1e-9 * (1 + std::fabs(p.x)) && std::fabs(q.y - p.y) <= 1e-9 * (1 + std::fabs(p.y)))
                return &c;
    return nullptr;
}

/* fails at node n, which ends element e and no other */
[[noreturn]] static void OpenAt(const Mesh &m, int n, const Elem &e)
{
    const Node &p = m.node[n];
    if (const Loose *c = LooseAt(m, p))
        BadAt(m.src, e.line, "curve %ld is in no physical group (Gmsh writes only curves in physical groups): at its "
              "end (%.9g, %.9g) node %ld ends element %ld and no other element", c->curve, p.x, p.y, m.tag[n], e.id);
    std::string curve = e.curve ? " (curve " + std::to_string(e.curve) + ")" : "";
    BadAt(m.src, e.line, "open curve at (%.9g, %.9g): node %ld ends element %ld%s and no other element; is the "
          "curve that goes on from there in no physical group? (Gmsh writes only curves in physical groups)", p.x, p.y,
          m.tag[n], e.id, curve.c_str());
}

/* the elements at each node; fails on a node of three elements or of one */
static std::vector<std::vector<int>> Incidence(const Mesh &m)
{
    std::vector<std::vector<int>> inc(m.node.size());
    for (size_t k = 0; k < m.el.size(); k++) {
        const Elem &e = m.el[k];
        for (int n : {e.a, e.b}) {
            if (inc[n].size() == 2)
                BadAt(m.src, e.line, "node %ld at (%.9g, %.9g) is shared by three elements (%ld, %ld and %ld): the "
                      "curves must be closed and must not meet or branch", m.tag[n], m.node[n].x, m.node[n].y,
                      m.el[inc[n][0]].id, m.el[inc[n][1]].id, e.id);
            inc[n].push_back((int)k);
        }
    }
    for (const Elem &e : m.el)
        for (int n : {e.a, e.b})
            if (inc[n].size() == 1)
                OpenAt(m, n, e);
    return inc;
}

static std::vector<Chain> Chains(const Mesh &m)
{
    std::vector<std::vector<int>> inc = Incidence(m);
    std::vector<char> done(m.el.size(), 0);
    std::vector<Chain> c;
    for (size_t k0 = 0; k0 < m.el.size(); k0++) {
        if (done[k0])
            continue;
        Chain ch;
        int k = (int)k0, n = m.el[k].a;
        do {
            const Elem &e = m.el[k];
            int fw = e.a == n;
            done[k] = 1;
            ch.v.push_back(n);
            ch.e.push_back(k);
            ch.fw.push_back((char)fw);
            n = fw ? e.b : e.a;
            k = inc[n][0] == k ? inc[n][1] : inc[n][0];
        } while (k != (int)k0);
        double a = 0;
        for (size_t i = 0, j = ch.v.size() - 1; i < ch.v.size(); j = i++) {
            const Node &p = m.node[ch.v[j]], &q = m.node[ch.v[i]];
            a += (p.x - q.x) * (p.y + q.y);
        }
        ch.area = 0.5 * a;
        c.push_back(ch);
    }
    return c;
}

/* 1 when the ray from (x, y) in the direction of +x crosses the segment
   from p to q, its upper end excluded */
static int Crosses(double px, double py, double qx, double qy, double x, double y)
{
    return (py > y) != (qy > y) && x < qx + (y - qy) / (py - qy) * (px - qx);
}

/* 1 when the point lies inside the chain's polygon (a crossing count) */
static int Inside(const Mesh &m, const Chain &c, double x, double y)
{
    int in = 0;
    for (size_t i = 0, j = c.v.size() - 1; i < c.v.size(); j = i++) {
        const Node &p = m.node[c.v[i]], &q = m.node[c.v[j]];
        in ^= Crosses(p.x, p.y, q.x, q.y, x, y);
    }
    return in;
}

/* the given value of a condition at (x, y), for an element run forward or
   not; fails when it is not a number KAVOR takes */
static double Given(const Mesh &m, const Elem &e, int fw, double x, double y)
{
    const Cond &c = m.cond.at(e.phys);
    double v = EvalExpr(c.e, x, y);
    if (c.kind == KindT && !fw)
        v = -v;
    /* KAVOR reads magnitudes up to 1E+100 and no more */
    if (!std::isfinite(v) || std::fabs(v) > 1e100) {
        char g[40];
        if (v != v)
            std::snprintf(g, sizeof g, "no number");
        else if (std::isinf(v))
            std::snprintf(g, sizeof g, "%sinfinity", v < 0 ? "-" : "");
        else
            std::snprintf(g, sizeof g, "%g", v);
        BadAt(m.src, c.line, "physical curve %ld \"%s\" gives %s at (%.9g, %.9g) on element %ld", e.phys,
              c.name.c_str(), g, x, y, e.id);
    }
    return v;
}

/* the mean of a dU/dT condition over the segment from (ax, ay) to (bx, by)
   of element e: KAVOR's tangential condition is a difference quotient over
   the element that ends at the node, so it stands for the derivative's mean
   there, not its value at the node.  Gauss-Legendre quadrature of five
   points, exact for polynomials up to degree nine, summed as the middle
   value and the weighted departures of the symmetric pairs from it, so that
   a constant comes out exactly and a linear function all but exactly. */
static double MeanAlong(const Mesh &m, const Elem &e, int fw, double ax, double ay, double bx, double by)
{
    static const double xi[2] = {0.9061798459386640, 0.5384693101056831}; /* the points, as fractions of 1 */
    static const double w[2] = {0.2369268850561891, 0.4786286704993665}; /* their weights, of 2 in all */
    double mx = 0.5 * (ax + bx), my = 0.5 * (ay + by), hx = 0.5 * (bx - ax), hy = 0.5 * (by - ay);
    double c = Given(m, e, fw, mx, my), v = c;
    for (int k = 0; k < 2; k++) {
        double lo = Given(m, e, fw, mx - xi[k] * hx, my - xi[k] * hy);
        double hi = Given(m, e, fw, mx + xi[k] * hx, my + xi[k] * hy);
        v += 0.5 * w[k] * ((lo - c) + (hi - c));
    }
    return v;
}

/* a node to write: where it is, the element whose condition it takes and
   the boundary's direction along it; for --no-split, where two sides of
   dU/dN meet, the other side's element (else -1) */
struct Spot {
    double x, y;
    int el, fw, other, ofw;
};

/* points, each in the square cell of the given size it falls in, for
   finding the points near a place */
struct Cells {
    double x0, y0, size;
    std::vector<double> xy; /* x, y of each point */
    std::map<std::pair<long, long>, std::vector<int>> at;
};

static std::pair<long, long> CellOf(const Cells &c, double x, double y)
{
    double i = std::floor((x - c.x0) / c.size), j = std::floor((y - c.y0) / c.size);
    assert(i >= 0 && j >= 0 && i < 0x1p50 && j < 0x1p50); /* within the model's box */
    return {(long)i, (long)j};
}

/* adds the point (x, y) */
static void AddPoint(Cells &c, double x, double y)
{
    c.at[CellOf(c, x, y)].push_back((int)(c.xy.size() / 2));
    c.xy.push_back(x), c.xy.push_back(y);
}

/* a point other than skip closer than r (at most the cell size) to (x, y)
   as KAVOR measures it, or -1 */
static int Near(const Cells &c, double x, double y, double r, int skip)
{
    std::pair<long, long> k = CellOf(c, x, y);
    for (long i = k.first - 1; i <= k.first + 1; i++)
        for (long j = k.second - 1; j <= k.second + 1; j++) {
            auto a = c.at.find({i, j});
            if (a != c.at.end())
                for (int n : a->second)
                    if (n != skip && std::hypot(x - c.xy[2 * n], y - c.xy[2 * n + 1]) < r)
                        return n;
        }
    return -1;
}

/* the model's box and resolution */
struct Box {
    double x0, y0, tau;
};

static Box MakeBox(const Mesh &m)
{
    double x0 = m.node[0].x, x1 = x0, y0 = m.node[0].y, y1 = y0;
    for (const Node &p : m.node) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    return Box{x0, y0, NodeResolutionOf(std::max(x1 - x0, y1 - y0))};
}

/* the second node of the corner at chain node i, on the element from node
   p to node q: SplitFraction of the element along, or 2^8 resolutions if
   that is more, and further out, doubling, until the rounded point lies
   two resolutions clear of every node and second node so far; within a
   quarter of the element.  It joins the cells. */
static Spot SplitNode(const Mesh &m, const Chain &ch, size_t i, const Box &bx, Cells &cells)
{
    const Elem &eb = m.el[ch.e[i]];
    int n = ch.v[i];
    const Node &p = m.node[n], &q = m.node[ch.v[(i + 1) % ch.v.size()]];
    double len = std::hypot(q.x - p.x, q.y - p.y);
    /* 2^8: far beyond the few roundings of the coordinates */
    double d = std::max(SplitFraction * len, 256 * bx.tau);
    /* a quarter at most: the element keeps most of its length, and the
       second nodes of its two ends never meet */
    if (d > 0.25 * len)
        BadAt(m.src, eb.line, "element %ld is too short to split the corner at (%.9g, %.9g) (node %ld, length %g): "
              "use --no-split", eb.id, p.x, p.y, m.tag[n], len);
    for (double t = d / len; t <= 0.25; t *= 2) {
        double x = p.x + t * (q.x - p.x), y = p.y + t * (q.y - p.y);
        if (Near(cells, x, y, 2 * bx.tau, -1) < 0) {
            AddPoint(cells, x, y);
            return Spot{x, y, ch.e[i], ch.fw[i], -1, 0};
        }
    }
    BadAt(m.src, eb.line, "the corner at (%.17g, %.17g) (node %ld) cannot be split: no point within a quarter of "
          "element %ld (length %g) is clear of the nodes by kavor's resolution, %g: use --no-split", p.x, p.y,
          m.tag[n], eb.id, len, bx.tau);
}

/* the nodes to write on one chain */
static std::vector<Spot> Spots(const Mesh &m, const Chain &ch, int split, const Box &bx, Cells &cells, int *corners)
{
    std::vector<Spot> b;
    size_t n = ch.v.size();
    for (size_t i = 0; i < n; i++) {
        size_t h = (i + n - 1) % n; /* the element that ends at node i */
        const Elem &ea = m.el[ch.e[h]], &eb = m.el[ch.e[i]];
        const Node &p = m.node[ch.v[i]];
        int ka = m.cond.at(ea.phys).kind, kb = m.cond.at(eb.phys).kind;
        Spot s{p.x, p.y, ch.e[h], ch.fw[h], -1, 0};
        if (ea.phys != eb.phys && !split && ka != KindU && kb == KindU)
            s.el = ch.e[i], s.fw = ch.fw[i];
        if (ea.phys != eb.phys && !split && ka == KindN && kb == KindN)
            s.other = ch.e[i], s.ofw = ch.fw[i];
        b.push_back(s);
        /* no second node for a side that begins with dU/dT: its condition
           would tie that node to the corner across a sliver of an element,
           and leave its flux to two all but equal equations */
        if (ea.phys != eb.phys && split && kb != KindT) {
            b.push_back(SplitNode(m, ch, i, bx, cells));
            ++*corners;
        }
    }
    return b;
}

/* fails when two nodes of the mesh are closer than KAVOR's resolution */
static void CheckApart(const Mesh &m, const Cells &c, const Box &bx)
{
    for (size_t i = 0; i < m.node.size(); i++) {
        int j = Near(c, m.node[i].x, m.node[i].y, bx.tau, (int)i);
        if (j < 0)
            continue;
        const Node &a = m.node[std::min((int)i, j)], &b = m.node[std::max((int)i, j)];
        long line = m.el[0].line; /* the element of the first of the two */
        for (const Elem &e : m.el)
            if (e.a == std::min((int)i, j) || e.b == std::min((int)i, j)) {
                line = e.line;
                break;
            }
        BadAt(m.src, line, "the nodes at (%.17g, %.17g) and (%.17g, %.17g) are closer than kavor's resolution, %g, "
              "its least distance between nodes: kavor would take them for one", a.x, a.y, b.x, b.y, bx.tau);
    }
}

/* the boundary nodes of one chain with their given values; a dU/dT node
   takes the mean over the segment from the node written before it */
static std::vector<Bnode> Values(const Mesh &m, const std::vector<Spot> &sp)
{
    std::vector<Bnode> b;
    for (size_t i = 0; i < sp.size(); i++) {
        const Spot &s = sp[i], &r = sp[(i + sp.size() - 1) % sp.size()];
        const Elem &e = m.el[s.el];
        int kind = m.cond.at(e.phys).kind;
        double v;
        if (kind == KindT)
            v = MeanAlong(m, e, s.fw, r.x, r.y, s.x, s.y);
        else if (s.other >= 0) /* one node for two fluxes: their mean */
            v = 0.5 * (Given(m, e, s.fw, s.x, s.y) + Given(m, m.el[s.other], s.ofw, s.x, s.y));
        else
            v = Given(m, e, s.fw, s.x, s.y);
        b.push_back(Bnode{s.x, s.y, kind, v});
    }
    return b;
}

std::vector<std::vector<Bnode>> MakeBoundaries(const Mesh &m, int split, int *corners)
{
    std::vector<Chain> c = Chains(m);
    size_t ext = 0;
    for (size_t i = 1; i < c.size(); i++)
        if (std::fabs(c[i].area) > std::fabs(c[ext].area))
            ext = i;
    for (size_t i = 0; i < c.size(); i++) {
        const Node &p = m.node[c[i].v[0]];
        if (i != ext && !Inside(m, c[ext], p.x, p.y))
            BadAt(m.src, m.el[c[i].e[0]].line,
                  "the closed curve through (%.9g, %.9g) (element %ld) is not inside that through (%.9g, %.9g) "
                  "(element %ld, the largest): the curves must be one exterior boundary with holes inside it",
                  p.x, p.y, m.el[c[i].e[0]].id, m.node[c[ext].v[0]].x, m.node[c[ext].v[0]].y,
                  m.el[c[ext].e[0]].id);
    }
    std::rotate(c.begin(), c.begin() + ext, c.begin() + ext + 1);

    Box bx = MakeBox(m);
    Cells cells{bx.x0, bx.y0, 2 * bx.tau, {}, {}};
    for (const Node &p : m.node)
        AddPoint(cells, p.x, p.y);
    CheckApart(m, cells, bx);
    *corners = 0;
    std::vector<std::vector<Spot>> sp;
    for (const Chain &ch : c)
        sp.push_back(Spots(m, ch, split, bx, cells, corners));
    std::vector<std::vector<Bnode>> out;
    for (const auto &s : sp)
        out.push_back(Values(m, s));
    return out;
}

/* 1 when (x, y) lies within tau of the segment from p to q */
static int OnSegment(const Bnode &p, const Bnode &q, double x, double y, double tau)
{
    double dx = q.x - p.x, dy = q.y - p.y, l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((x - p.x) * dx + (y - p.y) * dy) / l2 : 0;
    t = std::min(1.0, std::max(0.0, t));
    return std::hypot(x - (p.x + t * dx), y - (p.y + t * dy)) < tau;
}

int WhereIs(const std::vector<std::vector<Bnode>> &b, double x, double y)
{
    double x0 = b[0][0].x, x1 = x0, y0 = b[0][0].y, y1 = y0;
    for (const Bnode &p : b[0])
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    double tau = NodeResolutionOf(std::max(x1 - x0, y1 - y0));
    int in = 0; /* inside the exterior and, so far, in no hole */
    for (size_t k = 0; k < b.size(); k++) {
        int c = 0;
        for (size_t i = 0, j = b[k].size() - 1; i < b[k].size(); j = i++) {
            const Bnode &p = b[k][i], &q = b[k][j];
            if (OnSegment(p, q, x, y, tau))
                return 0;
            c ^= Crosses(p.x, p.y, q.x, q.y, x, y);
        }
        in = k == 0 ? c : in && !c;
    }
    return in ? 1 : -1;
}
