/* contours.cpp: the contour picture, the lines of equal potential of the
 * triangles at the levels of the contour command file, optionally over a
 * colour fill between the levels, with the outlines and a colour key.
 *
 * U varies linearly on each triangle, so a level cuts it in a straight
 * piece and the band between two levels is a polygon of its corners and
 * crossing points.  The pieces of one level are joined into lines at
 * their shared ends, and the parts of one band into the band's outline.
 * A label stands on its line where it is clear of every boundary, as near
 * the line's middle as that allows.  The key stands right of the region,
 * or below it when the region is too low for it.
 */
#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <map>

#include "plot/plot.h"

static const double Key = 140;  /* pixels of the key right of it */
static const double KeyLow = 240; /* a window lower than this has its key below */
static const double Across = 64;  /* pixels of the key below it, bar and values */

/* a piece of a contour line */
struct Seg {
    Pt a, b;
};

/* the smallest of 1, 2, 2.5 and 5 times a power of ten that is at least
   s (s > 0 and finite) */
static double RoundStep(double s)
{
    double t = std::pow(10.0, std::floor(std::log10(s)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * t >= s * (1 - 1e-12))
            return m * t;
    return 10 * t;
}

/* at most this many levels, whatever the rounding of their steps */
static const long MaxLevels = 1001;

int Flat(double lo, double hi)
{
    double w = hi - lo;
    return !(w > 1e-9 * std::max(std::fabs(lo), std::fabs(hi))) || !(w >= 1e-280);
}

std::vector<double> ChooseLevels(double lo, double hi, const LevelAsk &k)
{
    assert(lo <= hi && std::fabs(lo) <= 1e300 && std::fabs(hi) <= 1e300);
    std::vector<double> v;
    if (Flat(lo, hi))
        return std::vector<double>{lo + (hi - lo) / 2};
    /* the count of levels is bounded by its own counter, and a level that
       rounds onto the one before is passed over */
    if (k.step > 0) {
        for (long i = 0; i < MaxLevels; i++) {
            double c = k.a + i * k.step;
            if (!(c <= k.b + 1e-9 * k.step))
                break;
            if (v.empty() || c > v.back())
                v.push_back(c);
        }
    } else {
        double st = RoundStep((hi - lo) / k.n), e = 1e-9 * (hi - lo);
        double i0 = std::ceil((lo - e) / st), i1 = std::floor((hi + e) / st);
        for (long j = 0; j < MaxLevels && i0 + j <= i1; j++) {
            double c = (i0 + j) * st + 0.0; /* + 0 makes a zero positive */
            if (v.empty() || c > v.back())
                v.push_back(c);
        }
    }
    if (v.empty()) /* no round step's multiple within the range */
        v.push_back(lo + (hi - lo) / 2);
    return v;
}

/* whether the point p lies in the window w */
static int In(const Win &w, Pt p)
{
    return p.x >= w.x0 && p.x <= w.x1 && p.y >= w.y0 && p.y <= w.y1;
}

/* a corner of a triangle's part: its place and its potential */
struct Corner {
    Pt p;
    double u;
};

/* the part of polygon q on the side of the line x = c (y = c when y is
   set) where the coordinate is at least c (at most c when below is set) */
static std::vector<Corner> Cut(const std::vector<Corner> &q, int y, double c, int below)
{
    std::vector<Corner> o;
    auto in = [&](const Corner &a) { return below ? (y ? a.p.y : a.p.x) <= c : (y ? a.p.y : a.p.x) >= c; };
    for (size_t i = 0; i < q.size(); i++) {
        const Corner &a = q[i], &b = q[(i + 1) % q.size()];
        if (in(a))
            o.push_back(a);
        if (in(a) != in(b)) {
            double ca = y ? a.p.y : a.p.x, cb = y ? b.p.y : b.p.x, f = (c - ca) / (cb - ca);
            o.push_back(Corner{Pt{a.p.x + f * (b.p.x - a.p.x), a.p.y + f * (b.p.y - a.p.y)}, a.u + f * (b.u - a.u)});
        }
    }
    return o;
}

/* the least and greatest potential of the triangles' corners and the
   boundary's nodes, or, in the window w when there is one, of the
   triangles' parts within it (U, linear on each, takes its extremes at
   their corners) and of the nodes in it */
static void Range(const std::vector<Tri> &t, const std::vector<Ring> &r, const Win *w, double &lo, double &hi)
{
    lo = HUGE_VAL, hi = -HUGE_VAL;
    for (const Tri &a : t) {
        std::vector<Corner> q = {{a.p[0], a.u[0]}, {a.p[1], a.u[1]}, {a.p[2], a.u[2]}};
        if (w)
            q = Cut(Cut(Cut(Cut(q, 0, w->x0, 0), 0, w->x1, 1), 1, w->y0, 0), 1, w->y1, 1);
        for (const Corner &k : q)
            lo = std::min(lo, k.u), hi = std::max(hi, k.u);
    }
    for (const Ring &g : r)
        for (size_t j = 0; j < g.U.size(); j++)
            if (g.U[j] == g.U[j] && (!w || In(*w, g.p[j])))
                lo = std::min(lo, g.U[j]), hi = std::max(hi, g.U[j]);
}

/* the triangles that reach into the window w */
static std::vector<Tri> InWindow(const std::vector<Tri> &t, const Win &w)
{
    std::vector<Tri> o;
    for (const Tri &a : t) {
        double x0 = std::min({a.p[0].x, a.p[1].x, a.p[2].x}), x1 = std::max({a.p[0].x, a.p[1].x, a.p[2].x});
        double y0 = std::min({a.p[0].y, a.p[1].y, a.p[2].y}), y1 = std::max({a.p[0].y, a.p[1].y, a.p[2].y});
        if (x1 >= w.x0 && x0 <= w.x1 && y1 >= w.y0 && y0 <= w.y1)
            o.push_back(a);
    }
    return o;
}

/* where level c crosses the edge from corner a (below c) to corner b (at
   or above c); computed from the lower end, so both triangles of an edge
   find the same point */
static Pt Cross(const Tri &t, int a, int b, double c)
{
    if (t.u[b] == c)
        return t.p[b];
    double f = (c - t.u[a]) / (t.u[b] - t.u[a]);
    return Pt{t.p[a].x + f * (t.p[b].x - t.p[a].x), t.p[a].y + f * (t.p[b].y - t.p[a].y)};
}

/* the piece of level c in triangle t (corners at or above c count as
   above); 0 when the level misses it or touches it in a point */
static int Piece(const Tri &t, double c, Seg &s)
{
    int hi[3], n = 0;
    for (int k = 0; k < 3; k++) {
        hi[k] = t.u[k] >= c;
        n += hi[k];
    }
    if (n == 0 || n == 3)
        return 0;
    int m = 0; /* the corner on its own side */
    while (hi[m] != (n == 1))
        m++;
    int a = (m + 1) % 3, b = (m + 2) % 3;
    if (n == 1) {
        s.a = Cross(t, a, m, c);
        s.b = Cross(t, b, m, c);
    } else {
        s.a = Cross(t, m, a, c);
        s.b = Cross(t, m, b, c);
    }
    return s.a.x != s.b.x || s.a.y != s.b.y;
}

typedef std::multimap<std::pair<double, double>, int> Ends;

/* takes an unused piece with an end at p and sets q to its other end;
   0 when there is none */
static int Next(const Ends &e, const std::vector<Seg> &s, std::vector<char> &used, Pt p, Pt &q)
{
    auto r = e.equal_range(std::make_pair(p.x, p.y));
    for (auto i = r.first; i != r.second; ++i) {
        int j = i->second >> 1;
        if (used[j])
            continue;
        used[j] = 1;
        q = i->second & 1 ? s[j].a : s[j].b;
        return 1;
    }
    return 0;
}

/* the pieces of one level joined at their shared ends into lines */
static std::vector<std::vector<Pt>> Join(const std::vector<Seg> &s)
{
    Ends e;
    for (size_t j = 0; j < s.size(); j++) {
        e.insert({std::make_pair(s[j].a.x, s[j].a.y), (int)(2 * j)});
        e.insert({std::make_pair(s[j].b.x, s[j].b.y), (int)(2 * j + 1)});
    }
    std::vector<char> used(s.size());
    std::vector<std::vector<Pt>> lines;
    for (size_t j = 0; j < s.size(); j++) {
        if (used[j])
            continue;
        used[j] = 1;
        std::vector<Pt> back, fwd{s[j].a, s[j].b};
        Pt q;
        while (Next(e, s, used, fwd.back(), q))
            fwd.push_back(q);
        for (Pt p = fwd.front(); Next(e, s, used, p, q); p = q)
            back.push_back(q);
        std::reverse(back.begin(), back.end());
        back.insert(back.end(), fwd.begin(), fwd.end());
        lines.push_back(back);
    }
    return lines;
}

/* the contour lines of level c */
static std::vector<std::vector<Pt>> LevelLines(const std::vector<Tri> &t, double c)
{
    std::vector<Seg> s;
    Seg g;
    for (const Tri &a : t)
        if (Piece(a, c, g))
            s.push_back(g);
    return Join(s);
}

/* the band of potential u: j for u from level j to level j+1, the outer
   bands open to the outside */
static int Band(const std::vector<double> &v, double u)
{
    int j = (int)(std::upper_bound(v.begin(), v.end(), u) - v.begin()) - 1;
    int nb = v.size() > 1 ? (int)v.size() - 1 : 1;
    return j < 0 ? 0 : j >= nb ? nb - 1 : j;
}

/* the part of triangle t where lo <= U <= hi, counter-clockwise; its
   corners on the triangle's edges come from Cross, so that the parts of
   two triangles meet in the same points */
static std::vector<Pt> BandPart(const Tri &t, double lo, double hi)
{
    std::vector<Pt> q;
    for (int a = 0; a < 3; a++) {
        int b = (a + 1) % 3;
        double ua = t.u[a], ub = t.u[b];
        if (ua >= lo && ua <= hi)
            q.push_back(t.p[a]);
        double c[2] = {lo, hi};
        if (ua > ub)
            std::swap(c[0], c[1]);
        for (double l : c) {
            if (ua < l && l < ub)
                q.push_back(Cross(t, a, b, l));
            else if (ub < l && l < ua)
                q.push_back(Cross(t, b, a, l));
        }
    }
    return q;
}

/* directed edges, each with its lesser end first and a count of +1 or
   -1 for its direction: an edge and its reverse cancel */
typedef std::vector<std::pair<std::array<double, 4>, int>> Net;

/* adds the edges of polygon q to the net */
static void AddEdges(Net &e, const std::vector<Pt> &q)
{
    if (q.size() < 3)
        return;
    for (size_t i = 0; i < q.size(); i++) {
        Pt a = q[i], b = q[(i + 1) % q.size()];
        if (std::make_pair(a.x, a.y) < std::make_pair(b.x, b.y))
            e.push_back({{a.x, a.y, b.x, b.y}, 1});
        else
            e.push_back({{b.x, b.y, a.x, a.y}, -1});
    }
}

/* the edges left in the net, joined into closed loops: the outline of the
   union of the polygons added */
static std::vector<std::vector<Pt>> Loops(Net &e)
{
    std::sort(e.begin(), e.end());
    std::vector<Seg> s;
    for (size_t j = 0, k; j < e.size(); j = k) {
        int n = 0;
        for (k = j; k < e.size() && e[k].first == e[j].first; k++)
            n += e[k].second;
        const std::array<double, 4> &x = e[j].first;
        Pt a{x[0], x[1]}, b{x[2], x[3]};
        for (int i = 0; i < std::abs(n); i++)
            s.push_back(n > 0 ? Seg{a, b} : Seg{b, a});
    }
    Net().swap(e);
    std::multimap<std::pair<double, double>, int> from;
    for (size_t j = 0; j < s.size(); j++)
        from.insert({std::make_pair(s[j].a.x, s[j].a.y), (int)j});
    std::vector<std::vector<Pt>> loops;
    while (!from.empty()) {
        std::vector<Pt> l;
        auto i = from.begin();
        for (;;) {
            int j = i->second;
            from.erase(i);
            l.push_back(s[j].a);
            i = from.find(std::make_pair(s[j].b.x, s[j].b.y));
            if (i == from.end())
                break;
        }
        loops.push_back(l);
    }
    return loops;
}

/* adds the parts of triangle t to the nets of the bands it spans */
static void AddTri(std::vector<Net> &bn, const std::vector<double> &v, const Tri &t)
{
    int nb = (int)bn.size();
    int lo = Band(v, std::min({t.u[0], t.u[1], t.u[2]}));
    int hi = Band(v, std::max({t.u[0], t.u[1], t.u[2]}));
    for (int j = lo; j <= hi; j++) {
        double a = j > 0 ? v[j] : -HUGE_VAL, b = j < nb - 1 ? v[j + 1] : HUGE_VAL;
        AddEdges(bn[j], BandPart(t, a, b));
    }
}

/* the colour of band j of nb */
static Rgb BandColour(int j, int nb)
{
    return Colour((j + 0.5) / nb);
}

/* the colour of level i of n in a picture without fill */
static Rgb LineColour(int i, int n)
{
    return Colour(n > 1 ? 0.85 * i / (n - 1) : 0.4);
}

/* the colour fill between the levels: each band as the outline of its
   parts of all triangles */
static void PutFill(cairo_t *c, const Frame &fr, const std::vector<double> &v, const std::vector<Tri> &t)
{
    int nb = v.size() > 1 ? (int)v.size() - 1 : 1;
    std::vector<Net> bn(nb);
    for (const Tri &a : t)
        AddTri(bn, v, a);
    for (int j = 0; j < nb; j++) {
        for (const std::vector<Pt> &l : Loops(bn[j]))
            if (l.size() >= 3)
                PolyPath(c, fr, l, 1);
        Fill(c, BandColour(j, nb));
    }
}

/* the distance in pixels from pixel (x, y) to the nearest boundary
   element of the rings */
static double Clearance(const Frame &fr, const std::vector<Ring> &r, double x, double y)
{
    double d = HUGE_VAL;
    for (const Ring &g : r)
        for (size_t i = 0; i < g.p.size(); i++) {
            Pt p = g.p[i], q = g.p[(i + 1) % g.p.size()];
            double ax = Px(fr, p.x), ay = Py(fr, p.y), dx = Px(fr, q.x) - ax, dy = Py(fr, q.y) - ay;
            double l2 = dx * dx + dy * dy, t = l2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / l2 : 0;
            t = std::min(1.0, std::max(0.0, t));
            d = std::min(d, std::hypot(x - (ax + t * dx), y - (ay + t * dy)));
        }
    return d;
}

/* the value u written on line l over a white halo, when the line is 100
   pixels long or more: at the point of the line nearest its middle, by
   length along it, where the label's box (with its halo) stays clear of
   every boundary and inside the window; none when there is no such
   point */
static void PutLabel(cairo_t *c, const Frame &fr, const std::vector<Ring> &r, const std::vector<Pt> &l, double u)
{
    std::vector<double> at(l.size(), 0); /* pixels along the line */
    for (size_t i = 1; i < l.size(); i++)
        at[i] = at[i - 1] + std::hypot(l[i].x - l[i - 1].x, l[i].y - l[i - 1].y) * fr.k;
    double len = at.back();
    if (len < 100)
        return;
    std::string t = Value("%.4g", u);
    cairo_text_extents_t e;
    cairo_text_extents(c, t.c_str(), &e);
    /* the half-diagonal of the box, halo and a pixel's width of the
       boundary line included */
    double need = std::hypot(e.x_advance / 2 + 2.5, 5 + 2.5) + 1;
    /* the places 3 pixels apart, outward from the middle: the first clear
       one */
    for (double d = 0; d <= len / 2; d += 3)
        for (double s : {len / 2 - d, len / 2 + d}) {
            size_t i = (size_t)(std::upper_bound(at.begin(), at.end(), s) - at.begin());
            i = std::min(std::max(i, (size_t)1), l.size() - 1);
            double h = at[i] - at[i - 1], f = h > 0 ? std::min(1.0, std::max(0.0, (s - at[i - 1]) / h)) : 0;
            double x = Px(fr, l[i - 1].x + f * (l[i].x - l[i - 1].x));
            double y = Py(fr, l[i - 1].y + f * (l[i].y - l[i - 1].y));
            if (x - need < fr.ox || x + need > fr.ox + fr.pw || y - need < fr.oy || y + need > fr.oy + fr.ph)
                continue;
            if (Clearance(fr, r, x, y) >= need) {
                Halo(c, x, y + 3.5, t, 3);
                return;
            }
        }
}

/* the contour lines of every level, with their values when labels is
   set */
static void PutLines(cairo_t *c, const Frame &fr, const std::vector<Ring> &r, const std::vector<double> &v,
                     const std::vector<Tri> &t, int fill, int labels)
{
    std::vector<std::vector<std::vector<Pt>>> all(v.size());
    for (size_t i = 0; i < v.size(); i++) {
        all[i] = LevelLines(t, v[i]);
        for (const std::vector<Pt> &l : all[i])
            PolyPath(c, fr, l, 0);
        Stroke(c, fill ? Rgb{0, 0, 0} : LineColour((int)i, (int)v.size()), fill ? 0.8 : 1.2);
    }
    if (!labels)
        return;
    Font(c, 10, 0);
    for (size_t i = 0; i < v.size(); i++)
        for (const std::vector<Pt> &l : all[i])
            PutLabel(c, fr, r, l, v[i]);
    Font(c, 12, 0);
}

/* the values the key spans: the levels', widened to the potentials' lo
   and hi */
struct Span {
    double lo, hi;
};

/* the place in the key of value u: the key runs from a (value lo) to b
   (value hi) */
static double KeyAt(const Span &k, double u, double a, double b)
{
    if (!(k.hi > k.lo))
        return (a + b) / 2;
    return a + (u - k.lo) / (k.hi - k.lo) * (b - a);
}

/* the text of an end of the key, "min " or "max " and the least or
   greatest potential u to six digits; but when the nearest level differs
   from u by less than the levels' precision, the last digit they are
   written with (the fourth of the largest) or half their step, whichever
   is less, that level as it is written: the rounding of a potential that
   a boundary gives is no extreme */
static std::string EndText(const char *what, double u, const std::vector<double> &v)
{
    double big = 0, near = v[0];
    for (double x : v) {
        big = std::max(big, std::fabs(x));
        if (std::fabs(u - x) < std::fabs(u - near))
            near = x;
    }
    double p = big > 0 ? std::pow(10.0, std::floor(std::log10(big)) - 3) : 0;
    if (v.size() > 1)
        p = std::min(p, (v[1] - v[0]) / 2);
    if (std::fabs(u - near) < p || u == near)
        return what + Value("%.4g", near);
    return what + Value("%.6g", u);
}

/* the key over the values of k: the bands (with fill, the outer ones to
   the least and greatest potential), a mark and the value of every level,
   as many values as fit, and the least and greatest potential at its
   ends.  Upright at pixel x from y0 (top) to y1, or, when across is set,
   lying below the window from x to x1 at height y0. */
static void PutKey(cairo_t *c, double x, double x1, double y0, double y1, int across, const std::vector<double> &v,
                   Span k, int fill, size_t ntri)
{
    const Rgb black = {0, 0, 0}, grey = {85, 85, 85};
    if (!ntri) {
        Text(c, x, y0 + 12, "no triangles", 0, black);
        return;
    }
    int n = (int)v.size(), nb = n > 1 ? n - 1 : 1;
    Span u = k;
    k.lo = std::min(k.lo, v[0]);
    k.hi = std::max(k.hi, v.back());
    /* the key's ends: value lo at a, hi at b */
    double a = across ? x : y1, b = across ? x1 : y0;
    for (int j = 0; fill && j < nb; j++) {
        double p = j > 0 ? KeyAt(k, v[j], a, b) : a, q = j < nb - 1 ? KeyAt(k, v[j + 1], a, b) : b;
        if (across)
            cairo_rectangle(c, p, y0, q - p, 16);
        else
            cairo_rectangle(c, x, q, 20, p - q);
        Fill(c, BandColour(j, nb));
    }
    /* a value takes 14 pixels upright, 56 across: a value every so many
       levels; the first alone when they are closer than that in all */
    double room = across ? 56 : 14;
    double gap = n > 1 ? std::fabs(KeyAt(k, v.back(), a, b) - KeyAt(k, v[0], a, b)) / (n - 1) : room;
    int every = gap >= room ? 1 : gap * n > room ? (int)std::ceil(room / gap) : n;
    double first = 0, last = 0; /* the places of the first and last values written */
    for (int i = 0; i < n; i++) {
        double p = KeyAt(k, v[i], a, b);
        MoveTo(c, across ? p : x, across ? y0 : p);
        cairo_rel_line_to(c, across ? 0 : 24, across ? 20 : 0);
        Stroke(c, fill ? black : LineColour(i, n), fill ? 0.8 : 2);
        if (i % every)
            continue;
        if (across)
            Text(c, p, y0 + 32, Value("%.4g", v[i]), 0.5, black);
        else
            Text(c, x + 30, p + 4, Value("%.4g", v[i]), 0, black);
        first = i ? first : p, last = p;
    }
    Font(c, 10, 0);
    std::string lo = EndText("min ", u.lo, v), hi = EndText("max ", u.hi, v);
    if (across) {
        Text(c, x, y0 + 47, lo, 0, grey);
        Text(c, x1, y0 + 47, hi, 1, grey);
    } else {
        /* clear of the values written next to the ends: those take from 5
           pixels above their mark to 3 below */
        Text(c, x, std::min(y0 - 4, last - 5 - 3), hi, 0, grey);
        Text(c, x, std::max(y1 + 13, first + 3 + 3 + 9), lo, 0, grey);
    }
    Font(c, 12, 0);
}

Plan PlanContours(const std::vector<Ring> &r, const Levels &l, const std::vector<Tri> &all, const LevelAsk &k,
                  const Win *w)
{
    Plan p;
    /* within a window asked for, the triangles that reach into it and
       their parts within it */
    std::vector<Tri> t = w ? InWindow(all, *w) : all;
    Range(t, r, w, p.lo, p.hi);
    if (t.empty()) {
        p.v = {l.umin};
        p.flat = 0;
        return p;
    }
    /* beyond this the differences of potentials, and the steps, overflow */
    if (!(std::fabs(p.lo) <= 1e300 && std::fabs(p.hi) <= 1e300))
        Fail("U from %.9G to %.9G: no contours are drawn of a potential beyond 1E+300 (not the files of a KAVOR run?)",
             p.lo, p.hi);
    p.flat = Flat(p.lo, p.hi);
    p.v = ChooseLevels(p.lo, p.hi, k);
    if (p.v.empty())
        Fail("no contour levels between U = %.9G and %.9G", p.lo, p.hi);
    return p;
}

/* the key of a flat field: its one colour, and what U is */
static void PutFlatKey(cairo_t *c, double x, double y0, double y1, const Plan &p)
{
    const Rgb black = {0, 0, 0};
    cairo_rectangle(c, x, y0, 20, y1 - y0);
    Fill(c, BandColour(0, 1));
    double m = (y0 + y1) / 2;
    if (p.lo == p.hi) {
        Text(c, x + 30, m - 4, "U constant", 0, black);
        Text(c, x + 30, m + 12, Value("%.9g", p.lo), 0, black);
        return;
    }
    /* the range, which nine digits would not tell apart */
    Text(c, x + 30, m - 20, "U nearly", 0, black);
    Text(c, x + 30, m - 4, "constant", 0, black);
    Text(c, x + 30, m + 12, Value("%.9g", p.lo + (p.hi - p.lo) / 2), 0, black);
    Font(c, 10, 0);
    Text(c, x + 30, m + 26, Value("range %.3g", p.hi - p.lo), 0, Rgb{85, 85, 85});
    Font(c, 12, 0);
}

int DrawContours(const char *name, const Win &e, const std::vector<Ring> &r, const Plan &pl, const std::vector<Tri> &all,
                 const Look &lk)
{
    Frame fr = MakeFrame(e, lk.title != nullptr, lk.zoom);
    std::vector<Tri> t = lk.zoom ? InWindow(all, fr.w) : all;
    const std::vector<double> &v = pl.v;
    assert(!v.empty());
    int across = fr.ph < KeyLow;
    double kx = fr.ox + fr.pw + 28, kh = across ? fr.bottom + Across : std::max(fr.bottom, 240.0);
    Pic p;
    OpenPic(p, name, lk.fmt, across ? std::max(fr.ox + fr.pw + 24, 560.0) : kx + Key, kh + 28, lk.title);
    cairo_t *c = p.c;
    PutRegion(c, fr, r);
    cairo_save(c);
    cairo_rectangle(c, fr.ox, fr.oy, fr.pw, fr.ph);
    cairo_clip(c);
    RingPath(c, fr, r, 2);
    cairo_set_fill_rule(c, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(c);
    cairo_set_fill_rule(c, CAIRO_FILL_RULE_WINDING);
    /* a flat field is one colour, without lines, whatever was asked */
    if (lk.fill || pl.flat)
        PutFill(c, fr, v, t);
    if (!pl.flat)
        PutLines(c, fr, r, v, t, lk.fill, lk.labels);
    cairo_restore(c);
    PutOutlines(c, fr, r);
    PutSources(c, fr, lk.src);
    PutAxes(c, fr, lk.title);
    if (pl.flat)
        PutFlatKey(c, across ? fr.ox : kx, across ? fr.bottom + 4 : fr.oy + 12, across ? kh - 4 : kh - 24, pl);
    else if (across)
        PutKey(c, fr.ox, fr.ox + std::min(fr.pw, 600.0), fr.bottom + 4, 0, 1, v, Span{pl.lo, pl.hi}, lk.fill, t.size());
    else
        PutKey(c, kx, 0, fr.oy + 12, kh - 24, 0, v, Span{pl.lo, pl.hi}, lk.fill, t.size());
    double x = PutOutlineLegend(c, r, kh + 17);
    std::string cap = pl.flat ? (pl.lo == pl.hi ? "U constant, no contours" : "U nearly constant, no contours")
                              : "contours of U";
    if (!pl.flat && v.size() > 1)
        cap += Value(" every %.4g", v[1] - v[0]);
    Text(c, x, kh + 17, cap, 0, Rgb{0, 0, 0});
    ClosePic(p);
    return (int)v.size();
}
