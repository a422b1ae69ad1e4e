/* msh.cpp: Gmsh's ASCII mesh files of format 2.2 and 4.1.
 *
 * Taken from the file: the physical names of dimension 1 (each names a
 * condition), the physical groups of the curves (4.1 keeps them with the
 * entities, 2.2 with each element), the nodes, and the line elements, a
 * 3-node line counting as two elements; and the physical points named
 * "U = value", each the anchor of a dU/dT run.  Other points and surface
 * elements are passed over; so are sections kavor-mesh does not need.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>

#include "mesh/mesh.h"

/* a line element as read: the tags of its two nodes */
struct RawElem {
    long a, b, phys, line, id, curve;
};

/* a point element as read: its physical group and node, the line of the
   file */
struct RawPoint {
    long phys, node, line;
};

/* a node as read: where it is, and its line */
struct RawNode {
    Node p;
    long line;
};

/* the state of one reading */
struct Reader {
    Lines &f;
    std::map<long, Cond> &cond;
    int version = 0; /* 22 or 41 once $MeshFormat is read */
    int haveNodes = 0, haveElems = 0;
    std::unordered_map<long, RawNode> node;
    std::vector<RawElem> el;
    std::unordered_map<long, std::vector<long>> curvePhys; /* 4.1: curve tag -> physical tags */
    std::unordered_map<long, Node> point;                  /* 4.1: point tag -> where it is */
    std::unordered_map<long, std::vector<long>> pointPhys; /* 4.1: point tag -> physical tags */
    std::map<long, Cond> pointCond;                        /* physical points named U = value */
    std::map<long, Cond> sourceCond;                       /* physical points named Q = value */
    bool density = false;                                  /* a physical surface named f = value */
    double fd = 0;
    std::string fname;
    std::vector<RawPoint> pt;
    std::vector<Loose> &loose;
    Reader(Lines &l, std::map<long, Cond> &c, std::vector<Loose> &o) : f(l), cond(c), loose(o) {}
};

[[noreturn]] static void Bad(Reader &r, const char *fmt, const std::string &a = "")
{
    BadAt(r.f, r.f.line, fmt, a.c_str());
}

/* the next line's fields, at least n of them */
static std::vector<std::string> Need(Reader &r, size_t n, const char *what)
{
    NeedLine(r.f, what);
    std::vector<std::string> v = Fields(r.f.s);
    if (v.size() < n)
        Bad(r, "expected %s", what);
    return v;
}

static long Long(Reader &r, const std::string &t, const char *what)
{
    long v;
    if (!ToLong(t, &v))
        Bad(r, "expected %s", what);
    return v;
}

static long Count(Reader &r, const std::string &t, const char *what)
{
    long v = Long(r, t, what);
    if (v < 0)
        Bad(r, "expected %s", what);
    return v;
}

static double Real(Reader &r, const std::string &t)
{
    double v;
    if (!ToReal(t, &v))
        Bad(r, "'%s' is not a number", t);
    if (std::fabs(v) > 1e100)
        Bad(r, "the coordinate %s is beyond 1E+100", t);
    return v;
}

/* the line that must close the section */
static void End(Reader &r, const char *section)
{
    std::string end = std::string("$End") + section;
    NeedLine(r.f, end.c_str());
    std::vector<std::string> v = Fields(r.f.s);
    if (v.size() != 1 || v[0] != end)
        Bad(r, "expected %s", end);
}

/* skips a section up to its closing line */
static void SkipSection(Reader &r, const std::string &section)
{
    long start = r.f.line;
    std::string end = "$End" + section;
    while (NextLine(r.f)) {
        std::vector<std::string> v = Fields(r.f.s);
        if (v.size() == 1 && v[0] == end)
            return;
    }
    BadAt(r.f, start, "section $%s has no %s", section.c_str(), end.c_str());
}

static void MeshFormat(Reader &r)
{
    std::vector<std::string> v = Need(r, 3, "the format line: version, file type, data size");
    if (v[0] == "2.2")
        r.version = 22;
    else if (v[0] == "4.1")
        r.version = 41;
    else
        Bad(r, "mesh format %s: kavor-mesh reads the formats 2.2 and 4.1 (gmsh -format msh22 or msh41)", v[0]);
    if (v[1] != "0")
        Bad(r, "a binary mesh file: kavor-mesh reads ASCII files (gmsh without -bin)");
    End(r, "MeshFormat");
}

/* the name's side left of its first '=', without blanks around it; "" when
   it has no '=' */
static std::string Lhs(const std::string &name)
{
    size_t eq = name.find('=');
    std::string lhs = name.substr(0, eq == std::string::npos ? 0 : eq);
    lhs.erase(0, lhs.find_first_not_of(" \t"));
    lhs.erase(lhs.find_last_not_of(" \t") + 1);
    return lhs;
}

/* the condition a name gives (what names the group: "physical curve" or
   "physical point"); fails when it gives none */
static Cond MakeCond(Reader &r, const char *what, long tag, const std::string &name)
{
    Cond c;
    c.name = name;
    c.line = r.f.line;
    std::string lhs = Lhs(name);
    /* Gmsh keeps the first GmshNameLimit characters of a name and drops
       the rest without a word: a name of exactly that length was likely
       cut (a longer one was not written by Gmsh) */
    std::string cut = name.size() == GmshNameLimit
                          ? " (the name is " + std::to_string(name.size()) + " characters long, Gmsh's limit: Gmsh cut "
                            "it there, so its end is missing; shorten the expression, for instance with fewer digits "
                            "or a shorter form, or split the group into curves of simpler expressions)"
                          : "";
    if (lhs != "U" && lhs != "dU/dN" && lhs != "dU/dT" && lhs != "Q" && lhs != "f")
        BadAt(r.f, r.f.line, "%s %ld \"%s\" names no condition: name it U=expr, dU/dN=expr or dU/dT=expr%s", what,
              tag, name.c_str(), cut.c_str());
    c.kind = lhs == "U" ? KindU : lhs == "dU/dN" ? KindN : KindT;
    std::string rhs = name.substr(name.find('=') + 1);
    rhs.erase(0, rhs.find_first_not_of(" \t"));
    rhs.erase(rhs.find_last_not_of(" \t") + 1);
    /* a dU/dN may hold U: a convective wall, dU/dN = h*(Uref - U) in any
       form linear in U */
    std::string err = ParseExpr(rhs, c.e, lhs == "dU/dN");
    if (!err.empty())
        BadAt(r.f, r.f.line, "%s %ld \"%s\": bad expression \"%s\": %s%s", what, tag, name.c_str(), rhs.c_str(),
              err.c_str(), cut.c_str());
    int deg = DegreeInU(c.e);
    if (deg > 1)
        BadAt(r.f, r.f.line, "%s %ld \"%s\": dU/dN is not linear in U: a convective wall is dU/dN = h*(Uref - U), "
              "or any form of it linear in U (U neither multiplied by U, nor divided by, nor in a function or "
              "power)%s", what, tag, name.c_str(), cut.c_str());
    if (deg == 1)
        c.kind = KindR;
    if (!cut.empty())
        std::fprintf(stderr, "kavor-mesh: warning: %s line %ld: %s %ld \"%s\"%s\n", r.f.name.c_str(), r.f.line, what,
                     tag, name.c_str(), cut.c_str());
    return c;
}

static void PhysicalNames(Reader &r)
{
    std::vector<std::string> v = Need(r, 1, "the number of physical names");
    long n = Count(r, v[0], "the number of physical names");
    for (long i = 0; i < n; i++) {
        v = Need(r, 3, "a physical name: dimension, tag, \"name\"");
        long dim = Long(r, v[0], "a physical name: dimension, tag, \"name\"");
        long tag = Long(r, v[1], "a physical name: dimension, tag, \"name\"");
        if (dim == 1) {
            std::string lc = Lhs(v[2]);
            if (lc == "Q" || lc == "f")
                BadAt(r.f, r.f.line, "physical curve %ld \"%s\": a curve gives U, dU/dN or dU/dT; a point source "
                      "is a Physical Point named \"Q = value\", a source density a Physical Surface named "
                      "\"f = value\"", tag, v[2].c_str());
            if (r.cond.count(tag))
                BadAt(r.f, r.f.line, "physical curve %ld is named twice", tag);
            r.cond[tag] = MakeCond(r, "physical curve", tag, v[2]);
        }
        /* a surface named f = value: the source density over the region */
        if (dim == 2 && Lhs(v[2]) == "f") {
            Cond c = MakeCond(r, "physical surface", tag, v[2]);
            if (!ExprConstant(c.e))
                BadAt(r.f, r.f.line, "physical surface %ld \"%s\": the source density is uniform, a number (no x, "
                      "y, r or theta)", tag, v[2].c_str());
            double f = EvalExpr(c.e, 0, 0);
            if (!std::isfinite(f) || std::fabs(f) > 1e100 || (f != 0 && std::fabs(f) < 1e-100))
                BadAt(r.f, r.f.line, "physical surface %ld \"%s\" gives %g: kavor takes 0 or magnitudes from "
                      "1E-100 to 1E+100", tag, v[2].c_str(), f);
            if (r.density && f != r.fd)
                BadAt(r.f, r.f.line, "physical surface %ld \"%s\": another surface gives the density %s: the "
                      "density is one number over the region", tag, v[2].c_str(), r.fname.c_str());
            r.density = true, r.fd = f, r.fname = "\"" + v[2] + "\"";
        }
        if (dim == 0 && Lhs(v[2]) == "Q") {
            if (r.sourceCond.count(tag))
                BadAt(r.f, r.f.line, "physical point %ld is named twice", tag);
            r.sourceCond[tag] = MakeCond(r, "physical point", tag, v[2]);
        }
        /* a point named U = value anchors a dU/dT run; other points are
           passed over */
        std::string lhs = dim == 0 ? Lhs(v[2]) : "";
        if (lhs == "dU/dN" || lhs == "dU/dT")
            BadAt(r.f, r.f.line, "physical point %ld \"%s\": a point can give only U, named \"U = value\", the "
                  "anchor of a dU/dT curve that has no U curve at either end", tag, v[2].c_str());
        if (lhs == "U") {
            if (r.pointCond.count(tag))
                BadAt(r.f, r.f.line, "physical point %ld is named twice", tag);
            r.pointCond[tag] = MakeCond(r, "physical point", tag, v[2]);
        }
    }
    End(r, "PhysicalNames");
}

/* a point entity: its tag and place, kept for naming the ends of curves,
   and its physical groups */
static void PointEntity(Reader &r)
{
    std::vector<std::string> v = Need(r, 5, "a point entity");
    long tag, k, p;
    double x, y, z;
    if (!ToLong(v[0], &tag))
        return;
    if (ToReal(v[1], &x) && ToReal(v[2], &y) && ToReal(v[3], &z))
        r.point[tag] = Node{x, y, z};
    if (ToLong(v[4], &k))
        for (long j = 0; j < k && j < (long)v.size() - 5; j++)
            if (ToLong(v[5 + j], &p))
                r.pointPhys[tag].push_back(p);
}

/* a curve entity: its physical groups; the ends of one in none */
static void CurveEntity(Reader &r)
{
    const char *what = "a curve entity: tag, its box, its physical tags and bounding points";
    std::vector<std::string> v = Need(r, 8, what);
    long tag = Long(r, v[0], what);
    long k = Count(r, v[7], what);
    if (k > (long)v.size() - 8) /* not 8 + k, which a huge count overflows */
        Bad(r, "a curve entity gives %s physical tags and has fewer fields", std::to_string(k));
    std::vector<long> ph;
    for (long j = 0; j < k; j++)
        ph.push_back(Long(r, v[8 + j], what));
    r.curvePhys[tag] = ph;
    if (k > 0)
        return;
    Loose c{tag, {}};
    long nb, t;
    if (v.size() > 8 && ToLong(v[8], &nb))
        for (size_t j = 9; j < v.size() && (long)(j - 9) < nb; j++) {
            auto p = ToLong(v[j], &t) && t != LONG_MIN ? r.point.find(std::labs(t)) : r.point.end();
            if (p != r.point.end())
                c.ends.push_back(p->second);
        }
    r.loose.push_back(c);
}

static void Entities(Reader &r)
{
    const char *head = "the entity counts: points, curves, surfaces, volumes";
    std::vector<std::string> v = Need(r, 4, head);
    long np = Count(r, v[0], head), nc = Count(r, v[1], head);
    for (long i = 0; i < np; i++)
        PointEntity(r);
    for (long i = 0; i < nc; i++)
        CurveEntity(r);
    SkipSection(r, "Entities"); /* surfaces and volumes */
}

static void AddNode(Reader &r, long tag, const std::vector<std::string> &v, size_t at, long line)
{
    RawNode n;
    n.p = Node{Real(r, v[at]), Real(r, v[at + 1]), Real(r, v[at + 2])};
    n.line = line;
    if (!r.node.emplace(tag, n).second)
        Bad(r, "node %s appears twice", std::to_string(tag));
}

static void Nodes22(Reader &r)
{
    std::vector<std::string> v = Need(r, 1, "the number of nodes");
    long n = Count(r, v[0], "the number of nodes");
    for (long i = 0; i < n; i++) {
        v = Need(r, 4, "a node: tag x y z");
        AddNode(r, Long(r, v[0], "a node: tag x y z"), v, 1, r.f.line);
    }
    End(r, "Nodes");
}

/* a 4.1 section's blocks: the counts line (head, the number of blocks
   first), then each block's line of four fields (bh), handed to block */
static void EachBlock(Reader &r, const char *head, const char *bh,
                      const std::function<void(std::vector<std::string> &)> &block)
{
    std::vector<std::string> v = Need(r, 4, head);
    long nb = Count(r, v[0], head);
    for (long b = 0; b < nb; b++) {
        v = Need(r, 4, bh);
        block(v);
    }
}

static void Nodes41(Reader &r)
{
    const char *bh = "a node block: dimension, entity, parametric, count";
    EachBlock(r, "the node counts: blocks, nodes, least and greatest tag", bh, [&](std::vector<std::string> &v) {
        long dim = Long(r, v[0], bh), par = Long(r, v[2], bh), n = Count(r, v[3], bh);
        if (dim < 0 || dim > 3 || par < 0 || par > 1)
            Bad(r, "expected %s", bh);
        size_t extra = par ? (size_t)dim : 0; /* the parametric coordinates */
        std::vector<long> tags;
        for (long i = 0; i < n; i++) {
            v = Need(r, 1, "a node tag");
            tags.push_back(Long(r, v[0], "a node tag"));
        }
        for (long i = 0; i < n; i++) {
            v = Need(r, 3 + extra, "the coordinates of a node");
            AddNode(r, tags[i], v, 0, r.f.line);
        }
    });
    End(r, "Nodes");
}

/* adds a line element of 2 or 3 nodes (the two ends first, then the
   middle one, as Gmsh orders them) */
static void AddLine(Reader &r, long id, long phys, long curve, const std::vector<std::string> &v, size_t at, int n)
{
    if (v.size() != at + n)
        Bad(r, "element %s: expected its nodes (2, or 3 for a 3-node line) and nothing more", std::to_string(id));
    long a = Long(r, v[at], "a node tag"), b = Long(r, v[at + 1], "a node tag");
    if (n == 2) {
        r.el.push_back(RawElem{a, b, phys, r.f.line, id, curve});
        return;
    }
    long c = Long(r, v[at + 2], "a node tag");
    r.el.push_back(RawElem{a, c, phys, r.f.line, id, curve});
    r.el.push_back(RawElem{c, b, phys, r.f.line, id, curve});
}

/* Gmsh's element types: 1 (2-node line) and 8 (3-node line) are taken; a
   point (15) and the surface types are passed over; the rest fail */
static int LineNodes(int type)
{
    return type == 1 ? 2 : type == 8 ? 3 : 0;
}
static int Surface(long type)
{
    static const long s[] = {2, 3, 9, 10, 16, 20, 21, 22, 23, 24, 25};
    return std::find(std::begin(s), std::end(s), type) != std::end(s);
}

static void Elements22(Reader &r)
{
    std::vector<std::string> v = Need(r, 1, "the number of elements");
    long n = Count(r, v[0], "the number of elements");
    const char *what = "an element: tag, type, tag count, tags, nodes";
    for (long i = 0; i < n; i++) {
        v = Need(r, 3, what);
        long id = Long(r, v[0], what), type = Long(r, v[1], what), nt = Count(r, v[2], what);
        if (nt > (long)v.size() - 3) /* not 3 + nt, which a huge count overflows */
            Bad(r, "an element gives %s tags and has fewer fields", std::to_string(nt));
        long phys = nt > 0 ? Long(r, v[3], what) : 0, curve = nt > 1 ? Long(r, v[4], what) : 0;
        if (type == 15 && (long)v.size() > 3 + nt)
            r.pt.push_back(RawPoint{phys, Long(r, v[3 + nt], "a node tag"), r.f.line});
        if (type == 15 || Surface(type))
            continue;
        int nn = LineNodes((int)type);
        if (!nn)
            Bad(r, "element type %s: kavor-mesh takes lines of 2 or 3 nodes (and passes over points and surfaces)",
                std::to_string(type));
        AddLine(r, id, phys, curve, v, 3 + nt, nn);
    }
    End(r, "Elements");
}

static void Elements41(Reader &r)
{
    const char *bh = "an element block: dimension, entity, type, count";
    EachBlock(r, "the element counts: blocks, elements, least and greatest tag", bh, [&](std::vector<std::string> &v) {
        long dim = Long(r, v[0], bh), ent = Long(r, v[1], bh), type = Long(r, v[2], bh), n = Count(r, v[3], bh);
        int nn = LineNodes((int)type);
        if (dim == 3)
            Bad(r, "volume elements: kavor-mesh takes the line elements of a two-dimensional mesh");
        if (dim == 1 && !nn)
            Bad(r, "element type %s: kavor-mesh takes lines of 2 or 3 nodes", std::to_string(type));
        if (dim != 1) { /* points and surfaces */
            auto ph = r.pointPhys.find(ent);
            for (long i = 0; i < n; i++) {
                v = Need(r, 1, "an element");
                if (dim == 0 && type == 15 && v.size() > 1 && ph != r.pointPhys.end())
                    for (long p : ph->second)
                        r.pt.push_back(RawPoint{p, Long(r, v[1], "a node tag"), r.f.line});
            }
            return;
        }
        long phys = 0;
        auto c = r.curvePhys.find(ent);
        if (c != r.curvePhys.end() && c->second.size() > 1)
            Bad(r, "curve %s is in more than one physical group: give each curve one condition",
                std::to_string(ent));
        if (c != r.curvePhys.end() && c->second.size() == 1)
            phys = c->second[0];
        for (long i = 0; i < n; i++) {
            v = Need(r, 1, "an element: tag, nodes");
            AddLine(r, Long(r, v[0], "an element: tag, nodes"), phys, ent, v, 1, nn);
        }
    });
    End(r, "Elements");
}

/* the nodes that the line elements use, numbered from 0 in the order met,
   and the elements on them */
static void Resolve(Reader &r, Mesh &m)
{
    std::unordered_map<long, int> at;
    std::set<std::pair<int, int>> seen;
    std::map<std::pair<int, int>, const RawElem *> first;
    for (const RawElem &e : r.el) {
        if (e.phys == 0)
            BadAt(r.f, e.line,
                  "element %ld is in no physical group: give every boundary curve a physical group named U=expr, "
                  "dU/dN=expr or dU/dT=expr",
                  e.id);
        if (!m.cond.count(e.phys))
            BadAt(r.f, e.line,
                  "element %ld is in physical group %ld, which has no name: name it U=expr, dU/dN=expr or "
                  "dU/dT=expr",
                  e.id, e.phys);
        int ab[2];
        long t[2] = {e.a, e.b};
        for (int k = 0; k < 2; k++) {
            auto it = at.find(t[k]);
            if (it == at.end()) {
                auto n = r.node.find(t[k]);
                if (n == r.node.end())
                    BadAt(r.f, e.line, "element %ld: node %ld is not in the file", e.id, t[k]);
                const Node &p = n->second.p;
                if (p.z != 0)
                    BadAt(r.f, n->second.line, "node %ld at (%.9g, %.9g, %.9g) is off the plane z = 0", t[k], p.x, p.y,
                          p.z);
                it = at.emplace(t[k], (int)m.node.size()).first;
                m.node.push_back(n->second.p);
                m.tag.push_back(t[k]);
            }
            ab[k] = it->second;
        }
        const Node &pa = m.node[ab[0]], &pb = m.node[ab[1]];
        if (ab[0] == ab[1])
            BadAt(r.f, e.line, "element %ld joins node %ld at (%.9g, %.9g) to itself", e.id, e.a, pa.x, pa.y);
        auto key = std::make_pair(std::min(ab[0], ab[1]), std::max(ab[0], ab[1]));
        auto d = first.find(key);
        if (d != first.end())
            BadAt(r.f, e.line,
                  "element %ld joins (%.9g, %.9g) and (%.9g, %.9g) as element %ld (line %ld) does: a curve in two "
                  "physical groups?",
                  e.id, pa.x, pa.y, pb.x, pb.y, d->second->id, d->second->line);
        first[key] = &e;
        m.el.push_back(Elem{ab[0], ab[1], e.phys, e.line, e.id, e.curve});
    }
    /* the sources, at their nodes */
    m.density = r.density, m.f = r.fd;
    for (const RawPoint &p : r.pt) {
        auto c = r.sourceCond.find(p.phys);
        if (c == r.sourceCond.end())
            continue;
        auto n = r.node.find(p.node);
        if (n == r.node.end())
            BadAt(r.f, p.line, "physical point %ld \"%s\": its node %ld is not in $Nodes", p.phys,
                  c->second.name.c_str(), p.node);
        const Node &q = n->second.p;
        double v = EvalExpr(c->second.e, q.x, q.y);
        if (!std::isfinite(v) || std::fabs(v) > 1e100 || (v != 0 && std::fabs(v) < 1e-100))
            BadAt(r.f, c->second.line, "physical point %ld \"%s\" gives %g at (%.9g, %.9g)", p.phys,
                  c->second.name.c_str(), v, q.x, q.y);
        m.source.push_back(Source{q.x, q.y, v, c->second.name, p.line});
    }
    /* the anchors: each a node of the boundary */
    for (const RawPoint &p : r.pt) {
        auto c = r.pointCond.find(p.phys);
        if (c == r.pointCond.end())
            continue;
        auto it = at.find(p.node);
        if (it == at.end()) {
            auto n = r.node.find(p.node);
            std::string where = n == r.node.end() ? std::string("")
                                                  : " at (" + Short(n->second.p.x) + ", " + Short(n->second.p.y) + ")";
            BadAt(r.f, p.line, "physical point %ld \"%s\"%s is on no boundary curve: a point named \"U = value\" "
                  "must be an end of a dU/dT curve", p.phys, c->second.name.c_str(), where.c_str());
        }
        m.anchor.push_back(Anchor{it->second, p.phys, p.line, c->second});
    }
}

void ReadMsh(const char *name, Mesh &m)
{
    LoadLines(m.src, name);
    ParseMsh(m);
}

void ParseMsh(Mesh &m)
{
    Lines &f = m.src;
    Reader r(f, m.cond, m.loose);
    while (NextLine(f)) {
        std::vector<std::string> v = Fields(f.s);
        if (v.empty())
            continue;
        if (v.size() != 1 || v[0][0] != '$' || v[0].compare(0, 4, "$End") == 0)
            Bad(r, "expected a section such as $Nodes");
        std::string sec = v[0].substr(1);
        if (sec == "MeshFormat") {
            MeshFormat(r);
            continue;
        }
        if (!r.version)
            Bad(r, "no $MeshFormat before this section: not a Gmsh mesh file");
        if (sec == "PhysicalNames")
            PhysicalNames(r);
        else if (sec == "Entities" && r.version == 41) {
            Entities(r);
            m.listed = 1;
        }
        else if (sec == "Nodes" && !r.haveNodes) {
            r.version == 22 ? Nodes22(r) : Nodes41(r);
            r.haveNodes = 1;
        } else if (sec == "Elements" && !r.haveElems) {
            r.version == 22 ? Elements22(r) : Elements41(r);
            r.haveElems = 1;
        } else if (sec == "Nodes" || sec == "Elements")
            Bad(r, "a second $%s section", sec);
        else
            SkipSection(r, sec);
    }
    if (!r.version)
        BadAt(f, std::max(f.line, 1L), "no $MeshFormat: not a Gmsh mesh file");
    /* what a mesh without boundary elements lacks */
    const char *need = "mesh the curves (gmsh -1) and give the boundary curves Physical Curve groups named U=expr, "
                       "dU/dN=expr or dU/dT=expr: Gmsh writes only the elements of physical groups";
    if (!r.haveElems)
        BadAt(f, f.line, "no $Elements section: %s", need);
    if (!r.haveNodes)
        BadAt(f, f.line, "no $Nodes section");
    if (r.el.empty())
        BadAt(f, f.line, "no line elements: %s", need);
    Resolve(r, m);
}
