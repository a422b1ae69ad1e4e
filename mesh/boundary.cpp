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
 * Corners.  Where two physical groups meet, one node per side: the node
 * itself with the condition of the side that ends there, and a second one
 * moved a small fraction along the next element with that side's
 * condition, so that each side has its own values of U and dU/dN there.
 * Without splitting the node takes the U condition when either side gives
 * U, and otherwise the condition of the side that ends there.
 */
#include <algorithm>
#include <cmath>

#include "mesh/mesh.h"

const double SplitFraction = 1e-5;

/* a closed chain: element k runs from node v[k] to node v[k+1] (v[0] after
   the last), forward when fw[k] is set */
struct Chain {
    std::vector<int> v, e;
    std::vector<char> fw;
    double area; /* signed, positive counter-clockwise */
};

/* the elements at each node; fails on a node of three elements or of one */
static std::vector<std::vector<int>> Incidence(const Mesh &m)
{
    std::vector<std::vector<int>> inc(m.node.size());
    for (size_t k = 0; k < m.el.size(); k++) {
        const Elem &e = m.el[k];
        for (int n : {e.a, e.b}) {
            if (inc[n].size() == 2)
                BadAt(m.src, e.line, "node %ld is shared by three elements (%ld, %ld and %ld): the curves must be "
                      "closed and must not meet or branch", m.tag[n], m.el[inc[n][0]].id, m.el[inc[n][1]].id, e.id);
            inc[n].push_back((int)k);
        }
    }
    for (const Elem &e : m.el)
        for (int n : {e.a, e.b})
            if (inc[n].size() == 1)
                BadAt(m.src, e.line, "open curve: node %ld ends element %ld and no other element", m.tag[n], e.id);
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

/* 1 when the point lies inside the chain's polygon (a crossing count) */
static int Inside(const Mesh &m, const Chain &c, double x, double y)
{
    int in = 0;
    for (size_t i = 0, j = c.v.size() - 1; i < c.v.size(); j = i++) {
        const Node &p = m.node[c.v[i]], &q = m.node[c.v[j]];
        if ((p.y > y) != (q.y > y) && x < q.x + (y - q.y) / (p.y - q.y) * (p.x - q.x))
            in ^= 1;
    }
    return in;
}

/* the given value of a condition at (x, y), for an element run forward or
   not; fails when it is not a number KAVOR takes */
static double Given(const Mesh &m, long phys, const Elem &e, int fw, double x, double y)
{
    const Cond &c = m.cond.at(phys);
    double v = EvalExpr(c.e, x, y);
    if (c.kind == KindT && !fw)
        v = -v;
    if (!std::isfinite(v) || std::fabs(v) > 1e100)
        BadAt(m.src, c.line, "physical curve %ld \"%s\" gives %g at (%.9g, %.9g) on element %ld", phys,
              c.name.c_str(), v, x, y, e.id);
    return v;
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
                  "the closed curve of element %ld is not inside that of element %ld (the largest): the curves "
                  "must be one exterior boundary with holes inside it",
                  m.el[c[i].e[0]].id, m.el[c[ext].e[0]].id);
    }
    std::rotate(c.begin(), c.begin() + ext, c.begin() + ext + 1);

    /* the nearest two nodes KAVOR tells apart, with a wide margin */
    double x0 = m.node[0].x, x1 = x0, y0 = m.node[0].y, y1 = y0;
    for (const Node &p : m.node) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    double gap = 256 * std::max(std::ldexp(1.0, -52), std::ldexp(std::max(x1 - x0, y1 - y0), -40));

    *corners = 0;
    std::vector<std::vector<Bnode>> out;
    for (const Chain &ch : c) {
        std::vector<Bnode> b;
        size_t n = ch.v.size();
        for (size_t i = 0; i < n; i++) {
            size_t h = (i + n - 1) % n; /* the element that ends at node i */
            const Elem &ea = m.el[ch.e[h]], &eb = m.el[ch.e[i]];
            const Node &p = m.node[ch.v[i]], &q = m.node[ch.v[(i + 1) % n]];
            int ka = m.cond.at(ea.phys).kind, kb = m.cond.at(eb.phys).kind;
            if (ea.phys != eb.phys && !split && ka != KindU && kb == KindU) {
                b.push_back(Bnode{p.x, p.y, kb, Given(m, eb.phys, eb, ch.fw[i], p.x, p.y)});
                continue;
            }
            b.push_back(Bnode{p.x, p.y, ka, Given(m, ea.phys, ea, ch.fw[h], p.x, p.y)});
            if (ea.phys == eb.phys || !split)
                continue;
            double len = std::hypot(q.x - p.x, q.y - p.y), d = std::max(SplitFraction * len, gap);
            if (d > 0.25 * len)
                BadAt(m.src, eb.line, "element %ld is too short to split the corner at node %ld (length %g): use "
                      "--no-split", eb.id, m.tag[ch.v[i]], len);
            double t = d / len, x = p.x + t * (q.x - p.x), y = p.y + t * (q.y - p.y);
            b.push_back(Bnode{x, y, kb, Given(m, eb.phys, eb, ch.fw[i], x, y)});
            ++*corners;
        }
        out.push_back(b);
    }
    return out;
}
