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
 * Corners.  A node is a corner where the flux may jump: where two curves of
 * the geometry meet (a vertex of the Gmsh model), where two physical groups
 * meet, or where the boundary turns by more than 25 degrees.  How the user
 * grouped the curves does not matter.  A corner gets one node per side: the
 * node itself with the condition of the side that ends there, and a second
 * one moved a small fraction along the next element with that side's
 * condition, so that each side has its own values of U and dU/dN there;
 * not when the next side gives dU/dT, which has its own dU/dN at every node
 * anyway.  The second node lies clear of every node by KAVOR's resolution,
 * or the corner is refused.  Without splitting the node takes the U
 * condition when either side gives U, the mean of the two when both give
 * dU/dN, and otherwise the condition of the side that ends there.
 *
 * dU/dT runs.  KAVOR ties each dU/dT node to the node written before it, so
 * a run of dU/dT nodes has its level of U from the node before the run.
 * When that node gives U, the run is fixed.  When it gives dU/dN, its U is
 * an unknown and nothing but the collocation rows would fix the run's
 * level, which they do badly: so that node is written as a U node, with the
 * U that makes the chain of differences end at the value given at the run's
 * far end (the U side that begins there, or a physical point "U = value"),
 * or at a physical point's value at the node itself; and, when splitting, a
 * second node a small step back along the dU/dN side carries that side's
 * flux.  A run with U at neither end fixes U only up to a constant and is
 * refused, except all round a hole, where KAVOR's zero-net-flux row fixes
 * it.  The exterior boundary needs U somewhere, or U is fixed nowhere.
 */
#include <algorithm>
#include <cassert>
#include <cmath>
#include <map>

#include "base/hypot.h"
#include "base/resolution.h"
#include "mesh/mesh.h"

/* small enough that the second node's value stands for its side's value at
   the corner (the shift is far below the elements' own error), large enough
   to stay clear of rounding at ordinary coordinates */
const double SplitFraction = 1e-5;

/* the cosine of the turn, 25 degrees, beyond which a node between two
   elements of one curve is a corner: above the turns of a curve drawn
   smooth by Gmsh with 15 elements or more per full turn (24 degrees each),
   well below the corners of drawn polygons */
static const double CosTurn = 0.90630778703664994;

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

/* what to say of a wall of zero thickness */
static const char *WallAdvice = "a wall of zero thickness, such as a sheet pile drawn as one line, cannot be modelled: "
                                "kavor's boundaries are closed curves around the region. Draw the wall as a thin slot "
                                "instead, a closed curve loop of small but non-zero thickness around it (a hole, or a "
                                "notch in the exterior boundary where the wall meets it), with the wall's condition on "
                                "its faces";

/* fails at node n, which ends element e and no other; wall, when set, is
   the advice for a curve inside the region */
[[noreturn]] static void OpenAt(const Mesh &m, int n, const Elem &e, const std::string &wall)
{
    const Node &p = m.node[n];
    if (const Loose *c = LooseAt(m, p))
        BadAt(m.src, e.line, "curve %ld is in no physical group (Gmsh writes only curves in physical groups): at its "
              "end (%.9g, %.9g) node %ld ends element %ld and no other element", c->curve, p.x, p.y, m.tag[n], e.id);
    std::string curve = e.curve ? " (curve " + std::to_string(e.curve) + ")" : "";
    BadAt(m.src, e.line, "open curve at (%.9g, %.9g): node %ld ends element %ld%s and no other element; is the "
          "curve that goes on from there in no physical group? (Gmsh writes only curves in physical groups)%s", p.x,
          p.y, m.tag[n], e.id, curve.c_str(), wall.c_str());
}

static double Area(const Mesh &m, const Chain &ch);

/* the closed chains of the elements whose nodes each end two of them (inc:
   the elements at each node); elements left out of inc are passed over */
static std::vector<Chain> Loops(const Mesh &m, const std::vector<std::vector<int>> &inc)
{
    std::vector<char> done(m.el.size(), 0);
    std::vector<Chain> c;
    for (size_t k0 = 0; k0 < m.el.size(); k0++) {
        const std::vector<int> &at = inc[m.el[k0].a];
        if (done[k0] || std::find(at.begin(), at.end(), (int)k0) == at.end())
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
        ch.area = Area(m, ch);
        c.push_back(ch);
    }
    return c;
}

static int Inside(const Mesh &m, const Chain &c, double x, double y);

/* a curve that runs into the region and ends there, from a free end to
   another free end or to a node of three elements: a wall drawn as one
   line.  Fails where that is certain (it branches off a boundary, or the
   file lists every curve of the geometry and none is missing at its
   ends); otherwise gives the advice to add to the message of an open
   curve, or "" */
static std::string Walls(const Mesh &m, const std::vector<std::vector<int>> &inc)
{
    std::vector<char> hang(m.el.size(), 0);
    struct Path {
        int from, to;
        std::vector<int> e;
    };
    std::vector<Path> paths;
    for (size_t n0 = 0; n0 < inc.size(); n0++) {
        if (inc[n0].size() != 1)
            continue;
        Path p{(int)n0, (int)n0, {}};
        for (int k = inc[n0][0]; !hang[k];) {
            hang[k] = 1;
            p.e.push_back(k);
            p.to = m.el[k].a == p.to ? m.el[k].b : m.el[k].a;
            if (inc[p.to].size() != 2)
                break;
            k = inc[p.to][0] == k ? inc[p.to][1] : inc[p.to][0];
        }
        if (!p.e.empty() && !LooseAt(m, m.node[p.from]) && !LooseAt(m, m.node[p.to]))
            paths.push_back(p);
    }
    if (paths.empty())
        return "";
    /* the closed curves without them */
    std::vector<std::vector<int>> rest(inc.size());
    for (size_t k = 0; k < m.el.size(); k++)
        if (!hang[k])
            rest[m.el[k].a].push_back((int)k), rest[m.el[k].b].push_back((int)k);
    for (const auto &r : rest)
        if (!r.empty() && r.size() != 2)
            return "";
    std::vector<Chain> c = Loops(m, rest);
    if (c.empty())
        return "";
    size_t ext = 0;
    for (size_t i = 1; i < c.size(); i++)
        if (std::fabs(c[i].area) > std::fabs(c[ext].area))
            ext = i;
    for (const Path &p : paths) {
        const Elem &e = m.el[p.e[p.e.size() / 2]], &e0 = m.el[p.e[0]];
        double x = 0.5 * (m.node[e.a].x + m.node[e.b].x), y = 0.5 * (m.node[e.a].y + m.node[e.b].y);
        int in = Inside(m, c[ext], x, y);
        for (size_t i = 0; i < c.size(); i++)
            if (i != ext && Inside(m, c[i], x, y))
                in = 0;
        if (!in)
            continue;
        const Node &a = m.node[p.from], &b = m.node[p.to];
        const Cond &cd = m.cond.at(e0.phys);
        if (inc[p.to].size() > 2)
            BadAt(m.src, e0.line, "a curve of physical group %ld \"%s\" runs from the boundary at (%.9g, %.9g) into "
                  "the region and ends at (%.9g, %.9g) (element %ld): %s", e0.phys, cd.name.c_str(), b.x, b.y, a.x,
                  a.y, e0.id, WallAdvice);
        if (m.listed)
            BadAt(m.src, e0.line, "a curve of physical group %ld \"%s\" lies inside the region, from (%.9g, %.9g) to "
                  "(%.9g, %.9g) (element %ld), and is no closed boundary: %s", e0.phys, cd.name.c_str(), a.x, a.y,
                  b.x, b.y, e0.id, WallAdvice);
        return std::string(". Or, if the curve from (") + Short(a.x) + ", " + Short(a.y) + ") to (" + Short(b.x) + ", " +
               Short(b.y) + ") is meant as a wall: " + WallAdvice;
    }
    return "";
}

/* the elements at each node; fails on a node of three elements or of one */
static std::vector<std::vector<int>> Incidence(const Mesh &m)
{
    std::vector<std::vector<int>> inc(m.node.size());
    for (size_t k = 0; k < m.el.size(); k++)
        for (int n : {m.el[k].a, m.el[k].b})
            inc[n].push_back((int)k);
    std::string wall = Walls(m, inc);
    for (size_t k = 0; k < m.el.size(); k++) {
        const Elem &e = m.el[k];
        for (int n : {e.a, e.b})
            if (inc[n].size() > 2 && inc[n][2] == (int)k)
                BadAt(m.src, e.line, "node %ld at (%.9g, %.9g) is shared by three elements (%ld, %ld and %ld): the "
                      "curves must be closed and must not meet or branch", m.tag[n], m.node[n].x, m.node[n].y,
                      m.el[inc[n][0]].id, m.el[inc[n][1]].id, e.id);
    }
    for (const Elem &e : m.el)
        for (int n : {e.a, e.b})
            if (inc[n].size() == 1)
                OpenAt(m, n, e, wall);
    return inc;
}

/* the signed area of the chain's polygon, positive counter-clockwise */
static double Area(const Mesh &m, const Chain &ch)
{
    double a = 0;
    for (size_t i = 0, j = ch.v.size() - 1; i < ch.v.size(); j = i++) {
        const Node &p = m.node[ch.v[j]], &q = m.node[ch.v[i]];
        a += (p.x - q.x) * (p.y + q.y);
    }
    return 0.5 * a;
}

static std::vector<Chain> Chains(const Mesh &m)
{
    return Loops(m, Incidence(m));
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
    if (!std::isfinite(v) || std::fabs(v) > 1e100)
        BadAt(m.src, c.line, "physical curve %ld \"%s\" gives %g at (%.9g, %.9g) on element %ld", e.phys,
              c.name.c_str(), v == v ? v : std::fabs(v), x, y, e.id); /* "nan", never "-nan" */
    return v;
}

/* a convective wall's h and Uref at (x, y): its dU/dN = a + b U there, h =
   -b and Uref = a / h; fails where h < 0, or h = 0 with a flux, or the
   values are no numbers KAVOR takes */
static void Convective(const Mesh &m, const Elem &e, double x, double y, double *h, double *uref)
{
    const Cond &c = m.cond.at(e.phys);
    double a, b;
    EvalLinear(c.e, x, y, &a, &b);
    *h = -b, *uref = *h > 0 ? a / *h : 0.0;
    if (!(*h >= 0) || (*h == 0 && a != 0))
        BadAt(m.src, c.line, "physical curve %ld \"%s\" gives h = %g and h*Uref = %g at (%.9g, %.9g) on element %ld: "
              "a convective wall dU/dN = h*(Uref - U) needs h > 0 (h = 0, an insulated wall, with dU/dN = 0)", e.phys,
              c.name.c_str(), b == 0 ? 0.0 : -b, a, x, y, e.id);
    for (double v : {*h, *uref})
        if (!std::isfinite(v) || std::fabs(v) > 1e100 || (v != 0 && std::fabs(v) < 1e-100))
            BadAt(m.src, c.line, "physical curve %ld \"%s\" gives h = %g, Uref = %g at (%.9g, %.9g) on element %ld: "
                  "kavor takes 0 or magnitudes from 1E-100 to 1E+100", e.phys, c.name.c_str(), *h, *uref, x, y, e.id);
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
   dU/dN meet, the other side's element (else -1); the element that ends at
   it (a second node: the one it lies on), the mesh node it is (-1 for a
   second node), and whether it starts a dU/dT run after a dU/dN side, to
   be written as a U node */
struct Spot {
    double x, y;
    int el, fw, other, ofw;
    int end, efw;
    int node;
    int start;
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

/* the second node of the corner at chain node i, on the element k of the
   chain, which joins it to chain node j (the next node, or the one before
   it): SplitFraction of the element along, or 2^8 resolutions if that is
   more, and further out, doubling, until the rounded point lies two
   resolutions clear of every node and second node so far; within a quarter
   of the element.  It joins the cells. */
static Spot SplitNode(const Mesh &m, const Chain &ch, size_t i, size_t j, size_t k, const Box &bx, Cells &cells)
{
    const Elem &eb = m.el[ch.e[k]];
    int n = ch.v[i];
    const Node &p = m.node[n], &q = m.node[ch.v[j]];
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
            return Spot{x, y, ch.e[k], ch.fw[k], -1, 0, ch.e[k], ch.fw[k], -1, 0};
        }
    }
    BadAt(m.src, eb.line, "the corner at (%.17g, %.17g) (node %ld) cannot be split: no point within a quarter of "
          "element %ld (length %g) is clear of the nodes by kavor's resolution, %g: use --no-split", p.x, p.y,
          m.tag[n], eb.id, len, bx.tau);
}

/* 1 when chain node i is a corner: two curves of the geometry or two
   physical groups meet there, or the boundary turns there by more than 25
   degrees */
static int IsCorner(const Mesh &m, const Chain &ch, size_t i)
{
    size_t n = ch.v.size(), h = (i + n - 1) % n;
    const Elem &ea = m.el[ch.e[h]], &eb = m.el[ch.e[i]];
    if (ea.phys != eb.phys || ea.curve != eb.curve)
        return 1;
    const Node &o = m.node[ch.v[h]], &p = m.node[ch.v[i]], &q = m.node[ch.v[(i + 1) % n]];
    double ax = p.x - o.x, ay = p.y - o.y, bx = q.x - p.x, by = q.y - p.y;
    /* the angle between the two directions exceeds 25 degrees */
    return ax * bx + ay * by < CosTurn * (Hypot(ax, ay) * Hypot(bx, by));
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
        int corner = IsCorner(m, ch, i);
        Spot s{p.x, p.y, ch.e[h], ch.fw[h], -1, 0, ch.e[h], ch.fw[h], ch.v[i], 0};
        if (corner && !split && ka != KindU && kb == KindU)
            s.el = ch.e[i], s.fw = ch.fw[i];
        if (corner && !split && ka == KindN && kb == KindN)
            s.other = ch.e[i], s.ofw = ch.fw[i];
        /* a dU/dT run after a flux: the node is written as U, the flux
           goes to a second node a step back along its side */
        if (FluxKind(ka) && kb == KindT) {
            assert(corner);
            s.start = 1;
            if (split) {
                b.push_back(SplitNode(m, ch, i, h, h, bx, cells));
                ++*corners;
            }
        }
        b.push_back(s);
        /* no second node for a side that begins with dU/dT: its condition
           would tie that node to the corner across a sliver of an element,
           and leave its flux to two all but equal equations */
        if (corner && split && kb != KindT) {
            b.push_back(SplitNode(m, ch, i, (i + 1) % n, i, bx, cells));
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

/* the class a node is written with */
static int KindOf(const Mesh &m, const Spot &s)
{
    return s.start ? KindU : m.cond.at(m.el[s.el].phys).kind;
}

/* the physical names of the elements of spots i + 1 to k (cyclically), each
   once, quoted */
static std::string Names(const Mesh &m, const std::vector<Spot> &sp, size_t i, size_t k)
{
    std::vector<long> seen;
    std::string s;
    for (size_t j = i; j != k;) {
        j = (j + 1) % sp.size();
        long ph = m.el[sp[j].el].phys;
        if (std::find(seen.begin(), seen.end(), ph) != seen.end())
            continue;
        seen.push_back(ph);
        s += (s.empty() ? "\"" : ", \"") + m.cond.at(ph).name + "\"";
    }
    return s;
}

/* fails at a physical point that fixes nothing */
[[noreturn]] static void NotNeeded(const Mesh &m, const Anchor &a)
{
    BadAt(m.src, a.line, "physical point %ld \"%s\" at (%.9g, %.9g) is not needed: kavor-mesh uses a point named "
          "\"U = value\" only at an end of a dU/dT curve that has no U curve at either end, to fix U along it",
          a.phys, a.c.name.c_str(), m.node[a.node].x, m.node[a.node].y);
}

/* the value of a physical point at its node */
static double AnchorValue(const Mesh &m, const Anchor &a)
{
    const Node &p = m.node[a.node];
    double v = EvalExpr(a.c.e, p.x, p.y);
    if (!std::isfinite(v) || std::fabs(v) > 1e100)
        BadAt(m.src, a.c.line, "physical point %ld \"%s\" gives %g at (%.9g, %.9g)", a.phys, a.c.name.c_str(), v, p.x,
              p.y);
    return v;
}

/* the U of the node that starts the dU/dT run at spot i of the chain: the
   U at the run's far end, less the sum of each dU/dT value times its
   element's length over the run; or a point's value at the node itself.
   Marks the points used. */
static double RunStart(const Mesh &m, const std::vector<Spot> &sp, const std::vector<Bnode> &b, size_t i,
                       const std::map<int, size_t> &anchor, std::vector<char> &used)
{
    size_t n = sp.size(), k = i;
    while (KindOf(m, sp[(k + 1) % n]) == KindT)
        k = (k + 1) % n;
    /* the node after the run, and the run's last (the start itself when,
       without splitting, the run's one element ends at a corner that takes
       U) */
    const Spot &f = sp[(k + 1) % n], &e = sp[k];
    double sum = 0;
    for (size_t j = i; j != k;) {
        size_t t = (j + 1) % n;
        sum += Hypot(b[t].x - b[j].x, b[t].y - b[j].y) * b[t].v;
        j = t;
    }
    auto ai = anchor.find(sp[i].node), ae = anchor.find(e.node);
    const Anchor *pi = ai == anchor.end() ? nullptr : &m.anchor[ai->second];
    const Anchor *pe = ae == anchor.end() || k == i ? nullptr : &m.anchor[ae->second];
    /* a U side begins where the run ends: the node after it is the second
       node of that corner, or the corner itself when it takes U (without
       splitting; the dU/dT element then ends there) */
    if (KindOf(m, f) == KindU && (f.node < 0 || m.cond.at(m.el[f.end].phys).kind == KindT)) {
        if (pi || pe)
            NotNeeded(m, pi ? *pi : *pe);
        if (f.node < 0) /* the second node of the far corner: its side's U at the corner */
            return Given(m, m.el[f.el], f.fw, e.x, e.y) - sum;
        /* one node at the far corner, with U: the dU/dT element that ends
           there carries no condition of its own */
        double l = Hypot(f.x - e.x, f.y - e.y);
        return b[(k + 1) % n].v - l * MeanAlong(m, m.el[f.end], f.efw, e.x, e.y, f.x, f.y) - sum;
    }
    if (!pi && !pe) {
        std::string names = Names(m, sp, i, k);
        int one = names.find("\", \"") == std::string::npos;
        BadAt(m.src, m.el[sp[(i + 1) % n].el].line,
              "the dU/dT curve%s %s from (%.9g, %.9g) to (%.9g, %.9g) %s no U curve at either end: U along %s is "
              "fixed only up to a constant, and the problem has no unique solution. Give U on a curve that adjoins "
              "%s, or add a Physical Point named \"U = value\" at (%.9g, %.9g) or (%.9g, %.9g)", one ? "" : "s",
              names.c_str(), sp[i].x, sp[i].y, e.x, e.y, one ? "has" : "have", one ? "it" : "them",
              one ? "it" : "them", sp[i].x, sp[i].y, e.x, e.y);
    }
    if (pi && pe)
        BadAt(m.src, pe->line, "physical points %ld \"%s\" and %ld \"%s\" are both ends of the dU/dT run from "
              "(%.9g, %.9g) to (%.9g, %.9g), whose own condition fixes the difference of U between them: keep one",
              pi->phys, pi->c.name.c_str(), pe->phys, pe->c.name.c_str(), sp[i].x, sp[i].y, e.x, e.y);
    if (pi) {
        used[ai->second] = 1;
        return AnchorValue(m, *pi);
    }
    used[ae->second] = 1;
    return AnchorValue(m, *pe) - sum;
}

/* the boundary nodes of one chain with their given values; a dU/dT node
   takes the mean over the segment from the node written before it, and a
   node that starts a dU/dT run after a flux the U that fixes the run */
static std::vector<Bnode> Values(const Mesh &m, const std::vector<Spot> &sp, const std::map<int, size_t> &anchor,
                                 std::vector<char> &used)
{
    std::vector<Bnode> b;
    for (size_t i = 0; i < sp.size(); i++) {
        const Spot &s = sp[i], &r = sp[(i + sp.size() - 1) % sp.size()];
        const Elem &e = m.el[s.el];
        int kind = KindOf(m, s);
        double v = 0, v2 = 0;
        if (s.start)
            ; /* below, once the run's values are known */
        else if (kind == KindT)
            v = MeanAlong(m, e, s.fw, r.x, r.y, s.x, s.y);
        else if (kind == KindR)
            Convective(m, e, s.x, s.y, &v, &v2);
        else if (s.other >= 0) /* one node for two fluxes: their mean */
            v = 0.5 * (Given(m, e, s.fw, s.x, s.y) + Given(m, m.el[s.other], s.ofw, s.x, s.y));
        else
            v = Given(m, e, s.fw, s.x, s.y);
        b.push_back(Bnode{s.x, s.y, kind, v, m.el[s.end].phys, v2});
    }
    for (size_t i = 0; i < sp.size(); i++)
        if (sp[i].start) {
            double v = RunStart(m, sp, b, i, anchor, used);
            if (!std::isfinite(v) || std::fabs(v) > 1e100)
                BadAt(m.src, m.el[sp[i].el].line, "the U that fixes the dU/dT run from (%.9g, %.9g) comes to %g",
                      sp[i].x, sp[i].y, v);
            b[i].v = v;
        }
    return b;
}

/* fails when the exterior boundary gives U on no curve and no physical
   point fixes U on it: U would be fixed nowhere */
static void CheckExterior(const Mesh &m, const Chain &ch, const std::map<int, size_t> &anchor)
{
    for (size_t i = 0; i < ch.e.size(); i++)
        if (m.cond.at(m.el[ch.e[i]].phys).kind == KindU || m.cond.at(m.el[ch.e[i]].phys).kind == KindR ||
            anchor.count(ch.v[i]))
            return;
    const Node &p = m.node[ch.v[0]];
    BadAt(m.src, m.el[ch.e[0]].line, "the exterior curve loop, through (%.9g, %.9g), gives U on none of its curves: "
          "U given on holes alone does not fix it (kavor refuses such a problem, error 1228); the exterior curve "
          "loop needs U on at least one curve", p.x, p.y);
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
    std::map<int, size_t> anchor; /* node -> its physical point */
    for (size_t i = 0; i < m.anchor.size(); i++)
        anchor[m.anchor[i].node] = i;
    CheckExterior(m, c[0], anchor);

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
    std::vector<char> used(m.anchor.size(), 0);
    for (const auto &s : sp)
        out.push_back(Values(m, s, anchor, used));
    for (size_t i = 0; i < m.anchor.size(); i++)
        if (!used[i])
            NotNeeded(m, m.anchor[i]);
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
