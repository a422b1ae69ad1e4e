/* groups.cpp: the boundary groups that kavor-mesh names in comment lines
 * of the input file, and the length, net flux and range of U of each.
 *
 * A group line reads '* group "NAME": points A to B': the nodes A to B of
 * the file, numbered from 1 in the order of its boundary lines, take the
 * condition of the physical group NAME.  A group may have several such
 * lines.  The element that ends at a node belongs to the node's group, as
 * its condition does, so the groups of a boundary share its elements out.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "plot/plot.h"

/* the first two reals of a data line, whose fields blanks or commas part;
   0 when they are not there */
static int TwoReals(const std::string &s, double &x, double &y)
{
    std::string t = s;
    std::replace(t.begin(), t.end(), ',', ' ');
    const char *p = t.c_str();
    char *e;
    x = std::strtod(p, &e);
    if (e == p)
        return 0;
    p = e;
    y = std::strtod(p, &e);
    return e != p;
}

/* one group line, which begins '* group "': its name and range; fails
   when the rest does not read as one */
static void GroupLine(const Lines &t, std::vector<Group> &g)
{
    static const char *Form = "expected * group \"NAME\": points A to B";
    size_t q = t.s.rfind("\": points "), n = t.s.size();
    long a, b;
    char *e;
    if (q == std::string::npos || q < 9)
        Bad(t, Form);
    a = std::strtol(t.s.c_str() + q + 10, &e, 10);
    if (std::strncmp(e, " to ", 4))
        Bad(t, Form);
    b = std::strtol(e + 4, &e, 10);
    if (*e || a < 1 || b < a || (size_t)(e - t.s.c_str()) != n)
        Bad(t, Form);
    std::string name = t.s.substr(9, q - 9);
    auto i = std::find_if(g.begin(), g.end(), [&](const Group &x) { return x.name == name; });
    if (i == g.end())
        i = g.insert(g.end(), Group{name, {}, {}});
    i->range.push_back({a, b});
    i->line.push_back(t.line);
}

std::vector<Group> ReadGroups(Lines &t, const std::vector<Node> &a)
{
    const char *name = t.name.c_str();
    std::vector<Group> g;
    long data = 0, nb = -1, node = 0;
    while (NextLine(t)) {
        if (!t.s.compare(0, 9, "* group \""))
            GroupLine(t, g);
        if (t.s.empty() || t.s[0] == '*')
            continue;
        /* the title, the counts, then the boundary lines */
        data++;
        if (data == 2) {
            char *e;
            nb = std::strtol(t.s.c_str(), &e, 0);
            if (e == t.s.c_str())
                Bad(t, "expected the counts Nb Ni");
            if (nb != (long)a.size()) {
                char m[120];
                std::snprintf(m, sizeof m, "%ld boundary points, but KAVOR.CSV has %zu (files of different runs?)", nb,
                              a.size());
                Bad(t, m);
            }
        }
        if (data > 2 && node < nb) {
            double x, y;
            if (!TwoReals(t.s, x, y))
                Bad(t, "expected a boundary point x y type value");
            if (x != a[node].p.x || y != a[node].p.y) {
                char m[120];
                std::snprintf(m, sizeof m, "x y do not fit KAVOR.CSV line %ld (files of different runs?)", node + 2);
                Bad(t, m);
            }
            node++;
        }
    }
    CheckRead(t);
    if (node < nb || nb < 0)
        Fail("%s: %ld of its boundary points read, the file ends", name, node);
    /* every range within the file's points, on one boundary */
    for (const Group &x : g)
        for (size_t k = 0; k < x.range.size(); k++) {
            long p = x.range[k].first, q = x.range[k].second;
            if (q > nb || a[p - 1].b != a[q - 1].b)
                Fail("%s line %ld: points %ld to %ld are not on one boundary of the %ld points", name, x.line[k], p, q,
                     nb);
        }
    return g;
}

std::vector<Flux> GroupFlux(const std::vector<Node> &a, const std::vector<Group> &g)
{
    /* the first and last row of each row's boundary */
    std::vector<long> first(a.size()), last(a.size());
    for (size_t s = 0, e; s < a.size(); s = e) {
        for (e = s; e < a.size() && a[e].b == a[s].b;)
            e++;
        for (size_t i = s; i < e; i++)
            first[i] = (long)s, last[i] = (long)e - 1;
    }
    std::vector<Flux> f;
    for (const Group &x : g) {
        Flux s{0, 0, 0, HUGE_VAL, -HUGE_VAL};
        for (const std::pair<long, long> &r : x.range)
            for (long i = r.first - 1; i < r.second; i++) {
                /* the element from the node before node i, the last of the
                   boundary before its first, to node i */
                const Node &q = a[i], &p = a[i == first[i] ? last[i] : i - 1];
                double h = std::hypot(q.p.x - p.p.x, q.p.y - p.p.y);
                s.len += h;
                s.flux += h * (p.dN + q.dN) / 2;
                s.umin = std::min({s.umin, p.U, q.U});
                s.umax = std::max({s.umax, p.U, q.U});
            }
        f.push_back(s);
    }
    return f;
}
