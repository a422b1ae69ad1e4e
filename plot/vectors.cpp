/* vectors.cpp: the vector picture, the outlines and the arrows of grad U,
 * of the flux -grad U or of the velocity on the region's extent, with axes.
 *
 * At most 30 arrows stand across 800 pixels of the region, a number at
 * which they still read as arrows: after a grid run those of a regular
 * sub-grid of the points, otherwise every row up to 900.
 * Each arrow is centred on its point, in proportion to its speed: by
 * default the largest speed drawn is 0.9 of the spacing of the arrows (of
 * a tenth of the extent at most), but no more than 1.5 times the 95th
 * percentile of the speeds is, so that the few arrows by a singular point
 * do not shrink all others to dots; with a fixed scale an arrow of speed 1
 * is that many units long.  An arrow longer than 0.9 of the spacing is cut
 * to that length and drawn in another colour.  The key shows an arrow of a round speed.  In a grid
 * run no arrow starts closer than half a spacing to a boundary; where the
 * sub-grid leaves gaps because the boundaries stand closer together than
 * the spacing (a plate of many holes), arrows stand in the gaps instead,
 * each clear of the boundaries by half its length, the arrows' length and
 * scale then set by the gaps.  Without an arrow, the key says why, and
 * "zero" only when every vector is.
 */
#include <algorithm>
#include <cmath>

#include "plot/plot.h"

static const double Strip = 28; /* pixels of the legend below the axes */
static const Rgb Ink = {31, 78, 156};
static const Rgb CutInk = {214, 84, 16}; /* the arrows cut to length */
static const int Across = 30;  /* arrows across 800 pixels of the region at most */
static const int Cap = 900;    /* arrows of a list of points at most */

void ArrowOf(const Vel &a, int k, double &dx, double &dy)
{
    /* the row holds u = dU/dy and v = -dU/dx */
    dx = k == Velocity ? a.u : k == Gradient ? -a.v : a.v;
    dy = k == Velocity ? a.v : k == Gradient ? a.u : -a.u;
}

/* what the arrows of kind k show, for the caption */
static const char *Caption(int k)
{
    return k == Gradient ? "grad U" : k == FluxVec ? "flux -grad U" : "velocity (dU/dy, -dU/dx)";
}

/* the points in square cells of side h: the rows of each cell together
   in o, cell c's from o[at[c]] to o[at[c + 1]] (cells row by row, nx
   across) */
struct Cells {
    double x0, y0, h;
    long nx, ny;
    std::vector<long> at;
    std::vector<int> o;
};

/* the cell column or row of coordinate c from c0, within 0 to n - 1 */
static long CellOf(double c, double c0, double h, long n)
{
    double k = std::floor((c - c0) / h);
    return k < 0 ? 0 : k >= n ? n - 1 : (long)k;
}

/* the rows listed in k sorted into cells of about one point each */
static Cells MakeCells(const std::vector<Vel> &v, const std::vector<int> &k)
{
    Cells g;
    double x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    g.x0 = g.y0 = HUGE_VAL;
    for (int i : k) {
        g.x0 = std::min(g.x0, v[i].x), x1 = std::max(x1, v[i].x);
        g.y0 = std::min(g.y0, v[i].y), y1 = std::max(y1, v[i].y);
    }
    double w = x1 - g.x0, t = y1 - g.y0, n = (double)k.size();
    /* a side for about one point a cell, a cell count of at most 4n */
    g.h = std::max({std::sqrt(w * t / n), w / n, t / n});
    if (!(g.h > 0))
        g.h = 1;
    g.nx = std::min((long)(w / g.h) + 1, 2 * (long)n + 1);
    g.ny = std::min((long)(t / g.h) + 1, 2 * (long)n + 1);
    if ((double)g.nx * g.ny > 4 * n + 4)
        g.nx = g.ny = (long)std::sqrt(4 * n) + 1, g.h = std::max(w, t) / (double)(g.nx - 1 ? g.nx - 1 : 1);
    std::vector<long> c(k.size());
    g.at.assign(g.nx * g.ny + 1, 0);
    for (size_t j = 0; j < k.size(); j++) {
        const Vel &a = v[k[j]];
        c[j] = CellOf(a.y, g.y0, g.h, g.ny) * g.nx + CellOf(a.x, g.x0, g.h, g.nx);
        g.at[c[j] + 1]++;
    }
    for (size_t i = 1; i < g.at.size(); i++)
        g.at[i] += g.at[i - 1];
    g.o.resize(k.size());
    std::vector<long> fill(g.at.begin(), g.at.end() - 1);
    for (size_t j = 0; j < k.size(); j++)
        g.o[fill[c[j]]++] = k[j];
    return g;
}

/* the distance from row i to its nearest distinct point among the cells,
   infinite when there is none: the cells are searched in rings round
   row i's own until the nearest found lies within the ring searched */
static double Nearest(const std::vector<Vel> &v, const Cells &g, int i)
{
    const Vel &a = v[i];
    long cx = CellOf(a.x, g.x0, g.h, g.nx), cy = CellOf(a.y, g.y0, g.h, g.ny);
    double best = HUGE_VAL;
    long far = std::max(g.nx, g.ny);
    for (long r = 0; r <= far && !(best <= (r - 1) * g.h); r++)
        for (long y = cy - r; y <= cy + r; y++) {
            if (y < 0 || y >= g.ny)
                continue;
            /* the ring's cells of row y: all on its top and bottom, the two
               ends on the others */
            long step = (y == cy - r || y == cy + r) ? 1 : 2 * r;
            for (long x = cx - r; x <= cx + r; x += step ? step : 1) {
                if (x < 0 || x >= g.nx)
                    continue;
                long c = y * g.nx + x;
                for (long j = g.at[c]; j < g.at[c + 1]; j++) {
                    double d = std::hypot(v[g.o[j]].x - a.x, v[g.o[j]].y - a.y);
                    if (d > 0 && d < best)
                        best = d;
                }
            }
        }
    return best;
}

/* the typical spacing of the rows listed in k: the median distance to the
   nearest point; 0 without two distinct points */
static double Spacing(const std::vector<Vel> &v, const std::vector<int> &k)
{
    if (k.empty())
        return 0;
    Cells g = MakeCells(v, k);
    std::vector<double> d;
    for (int i : k) {
        double n = Nearest(v, g, i);
        if (n < HUGE_VAL)
            d.push_back(n);
    }
    if (d.empty())
        return 0;
    std::nth_element(d.begin(), d.begin() + d.size() / 2, d.end());
    return d[d.size() / 2];
}

/* the rows of a grid run on a sub-grid of every m-th column and row, with
   m such that at most Across columns and rows remain, centred on the grid;
   the grid's spacing is the points' typical spacing.  Into fine, the rows
   of the sub-grid of every third of that, the places where arrows may
   stand in the gaps that the coarse one leaves */
static std::vector<int> SubGrid(const std::vector<Vel> &v, const std::vector<int> &all, double across,
                                std::vector<int> &fine)
{
    fine = all;
    double h = Spacing(v, all);
    if (!(h > 0))
        return all;
    double x0 = HUGE_VAL, y0 = HUGE_VAL;
    for (int i : all) {
        x0 = std::min(x0, v[i].x);
        y0 = std::min(y0, v[i].y);
    }
    /* column and row of each point, and their counts */
    std::vector<double> c(all.size()), r(all.size());
    double nc = 1, nr = 1;
    for (size_t j = 0; j < all.size(); j++) {
        c[j] = std::floor((v[all[j]].x - x0) / h + 0.5);
        r[j] = std::floor((v[all[j]].y - y0) / h + 0.5);
        nc = std::max(nc, c[j] + 1);
        nr = std::max(nr, r[j] + 1);
    }
    double m = std::ceil(std::max(nc, nr) / across);
    if (m <= 1)
        return all;
    double oc = std::floor(std::fmod(nc - 1, m) / 2), orow = std::floor(std::fmod(nr - 1, m) / 2);
    double q = std::floor(m / 3) > 1 ? std::floor(m / 3) : 1;
    std::vector<int> k;
    fine.clear();
    for (size_t j = 0; j < all.size(); j++) {
        if (c[j] >= oc && r[j] >= orow && std::fmod(c[j] - oc, m) == 0 && std::fmod(r[j] - orow, m) == 0)
            k.push_back(all[j]);
        if (std::fmod(c[j], q) == 0 && std::fmod(r[j], q) == 0)
            fine.push_back(all[j]);
    }
    return k;
}

/* the distance from p to the nearest boundary element of the rings */
static double ToBoundary(const std::vector<Ring> &r, Pt p)
{
    double d = HUGE_VAL;
    for (const Ring &g : r)
        for (size_t i = 0; i < g.p.size(); i++) {
            Pt a = g.p[i], b = g.p[(i + 1) % g.p.size()];
            double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
            double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
            t = std::min(1.0, std::max(0.0, t));
            d = std::min(d, std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)));
        }
    return d;
}

/* the rows to draw among those in the window e (all rows unless zoom is
   set): all of them, the sub-grid of a grid run (and into fine the places
   for arrows in its gaps), or of a list of points at most Cap spread
   evenly over the list */
static std::vector<int> Choose(const std::vector<Vel> &v, const Win &e, Pick pk, const Frame &fr,
                               std::vector<int> &fine)
{
    std::vector<int> all;
    for (size_t i = 0; i < v.size(); i++)
        if (!pk.zoom || (v[i].x >= e.x0 && v[i].x <= e.x1 && v[i].y >= e.y0 && v[i].y <= e.y1))
            all.push_back((int)i);
    if (pk.all)
        return all;
    if (pk.grid)
        return SubGrid(v, all, Across * std::max(fr.pw, fr.ph) / 800, fine);
    if (all.size() <= (size_t)Cap)
        return all;
    std::vector<int> k;
    for (size_t j = 0; j < all.size(); j++)
        if ((long long)j * Cap % (long long)all.size() < Cap)
            k.push_back(all[j]);
    return k;
}

/* the rows of k that lie at least d from every boundary */
static std::vector<int> Clear(const std::vector<Vel> &v, const std::vector<int> &k, const std::vector<Ring> &r, double d)
{
    std::vector<int> o;
    for (int i : k)
        if (ToBoundary(r, Pt{v[i].x, v[i].y}) >= d)
            o.push_back(i);
    return o;
}

/* rows in square cells of side s (at most 4096 across), to find those
   within s of a place */
struct Near {
    const std::vector<Vel> &v;
    double x0, y0, s, side;
    long nx, ny;
    std::vector<std::vector<int>> cell;
    Near(const std::vector<Vel> &rows, const std::vector<int> &k, double d) : v(rows), s(d)
    {
        double x1 = -HUGE_VAL, y1 = -HUGE_VAL;
        x0 = y0 = HUGE_VAL;
        for (int i : k) {
            x0 = std::min(x0, v[i].x), x1 = std::max(x1, v[i].x);
            y0 = std::min(y0, v[i].y), y1 = std::max(y1, v[i].y);
        }
        side = std::max({s, (x1 - x0) / 4095, (y1 - y0) / 4095});
        nx = k.empty() ? 1 : (long)((x1 - x0) / side) + 1;
        ny = k.empty() ? 1 : (long)((y1 - y0) / side) + 1;
        cell.resize((size_t)(nx * ny));
    }
    void Add(int i) { cell[(size_t)(CellOf(v[i].y, y0, side, ny) * nx + CellOf(v[i].x, x0, side, nx))].push_back(i); }
    /* calls fn(j) for each row j held within s of row i, until it returns
       true; whether one did */
    template <class F> bool Any(int i, F fn) const
    {
        long cx = CellOf(v[i].x, x0, side, nx), cy = CellOf(v[i].y, y0, side, ny);
        for (long y = std::max(0L, cy - 1); y <= std::min(ny - 1, cy + 1); y++)
            for (long x = std::max(0L, cx - 1); x <= std::min(nx - 1, cx + 1); x++)
                for (int j : cell[(size_t)(y * nx + x)])
                    if (std::hypot(v[j].x - v[i].x, v[j].y - v[i].y) <= s && fn(j))
                        return true;
        return false;
    }
};

/* Arrows in the gaps that the sub-grid's arrows leave where no point stands
   half a spacing clear of the boundaries, as between holes closer together
   than the arrows' spacing s: of the places fine, those farther than s
   from every arrow kept and with no place within 1.5 s that is half a
   spacing clear (the sub-grid's own part of the region: along a wall, a
   step from a clear place, say), whose
   own arrows stand clear of the boundaries (an arrow f units long for a
   speed of 1, l at most, centred on its point, lies within half its length
   of it, and its stroke within a pixel, px units, more); the clearest
   first, each farther than s from those taken before */
static std::vector<int> Fill(const std::vector<Vel> &v, const std::vector<int> &fine, const std::vector<int> &kept,
                             const std::vector<Ring> &r, double f, double l, double s, double px)
{
    Near taken(v, fine, s), places(v, fine, 1.5 * s);
    for (int i : kept)
        taken.Add(i);
    for (int i : fine)
        places.Add(i);
    std::vector<double> room(v.size(), NAN); /* the clearance of a place, once known */
    auto clearance = [&](int i) {
        if (std::isnan(room[i]))
            room[i] = ToBoundary(r, Pt{v[i].x, v[i].y});
        return room[i];
    };
    auto any = [](int) { return true; };
    std::vector<std::pair<double, int>> gap;
    for (int i : fine) {
        if (taken.Any(i, any) || places.Any(i, [&](int j) { return clearance(j) >= s / 2; }))
            continue;
        double len = std::min(l, f * std::hypot(v[i].u, v[i].v)), spare = clearance(i) - (len / 2 + px);
        if (spare >= 0)
            gap.push_back({-spare, i});
    }
    std::sort(gap.begin(), gap.end());
    std::vector<int> o;
    for (const auto &g : gap)
        if (!taken.Any(g.second, any)) {
            taken.Add(g.second);
            o.push_back(g.second);
        }
    return o;
}

/* the speed that 95 of every 100 rows listed in k reach at most (the
   nearest rank), and the largest */
static double Robust(const std::vector<Vel> &v, const std::vector<int> &k, double &top)
{
    std::vector<double> s;
    for (int i : k)
        s.push_back(std::hypot(v[i].u, v[i].v));
    top = s.empty() ? 0 : *std::max_element(s.begin(), s.end());
    if (s.empty())
        return 0;
    size_t n = (size_t)std::ceil(0.95 * (double)s.size()) - 1;
    std::nth_element(s.begin(), s.begin() + n, s.end());
    return s[n];
}

/* the round speed of the key's arrow: 1, 2 or 5 times a power of ten, at
   most s */
static double RoundDown(double s)
{
    double t = std::pow(10.0, std::floor(std::log10(s)));
    for (double m : {5.0, 2.0, 1.0})
        if (m * t <= s * (1 + 1e-12))
            return m * t;
    return t;
}

/* narrows [t0, t1] to the shifts t for which the arrow from
   p + (t - 1/2) d to p + (t + 1/2) d lies within lo to hi, in one
   coordinate */
static void Keep(double p, double d, double lo, double hi, double &t0, double &t1)
{
    if (d == 0)
        return;
    double a = (lo - p) / d, b = (hi - p) / d;
    if (a > b)
        std::swap(a, b);
    t0 = std::max(t0, a + 0.5);
    t1 = std::min(t1, b - 0.5);
}

/* the tail of the arrow of point p along d, both in units: centred on p,
   moved back along its own line as far as it would leave the extent e, or
   shortened (d scaled) when it is longer than the extent allows */
static Pt Place(Pt p, double &dx, double &dy, const Win &e)
{
    int inside = p.x >= e.x0 && p.x <= e.x1 && p.y >= e.y0 && p.y <= e.y1;
    for (int i = 0; inside && i < 40; i++) {
        double t0 = -HUGE_VAL, t1 = HUGE_VAL;
        Keep(p.x, dx, e.x0, e.x1, t0, t1);
        Keep(p.y, dy, e.y0, e.y1, t0, t1);
        if (t0 <= t1) {
            double t = std::min(std::max(0.0, t0), t1);
            return Pt{p.x + (t - 0.5) * dx, p.y + (t - 0.5) * dy};
        }
        dx *= 0.8;
        dy *= 0.8;
    }
    return Pt{p.x - 0.5 * dx, p.y - 0.5 * dy};
}

/* one arrow from pixel (x, y) along pixel vector (dx, dy): its shaft
   added to the path, its head, a triangle of 0.3 of its length but at most
   10 pixels long, 0.8 of that wide, to the heads h */
static void Arrow(cairo_t *c, std::vector<Pt> &h, double x, double y, double dx, double dy)
{
    double l = std::hypot(dx, dy), f = l > 0 ? std::min(0.3, 10 / l) : 0.3;
    double bx = x + dx * (1 - f), by = y + dy * (1 - f);
    double nx = -dy * 0.4 * f, ny = dx * 0.4 * f;
    MoveTo(c, x, y);
    LineTo(c, bx, by);
    h.insert(h.end(), {Pt{x + dx, y + dy}, Pt{bx + nx, by + ny}, Pt{bx - nx, by - ny}});
}

/* strokes the shafts of the path, then fills the heads over them, in
   colour k */
static void PutHeads(cairo_t *c, const std::vector<Pt> &h, Rgb k = Ink)
{
    Stroke(c, k, 1);
    for (size_t i = 0; i < h.size(); i += 3) {
        MoveTo(c, h[i].x, h[i].y);
        LineTo(c, h[i + 1].x, h[i + 1].y);
        LineTo(c, h[i + 2].x, h[i + 2].y);
        cairo_close_path(c);
    }
    Fill(c, k);
}

/* the arrows of the rows listed in k, f units long for a speed of 1 but
   l units at most (those cut to l counted in cut); returns how many were
   drawn */
static int PutArrows(cairo_t *c, const Frame &fr, const Win &e, const std::vector<Vel> &v, const std::vector<int> &k,
                     double f, double l, int kind, int &cut)
{
    int n = 0;
    /* those in proportion, then those cut, each set as one path */
    for (int pass = 0; pass < 2; pass++) {
        std::vector<Pt> h;
        for (int i : k) {
            const Vel &a = v[i];
            double dx, dy;
            ArrowOf(a, kind, dx, dy);
            dx *= f;
            dy *= f;
            double len = std::hypot(dx, dy);
            if (len * fr.k < 0.1 || (len > l) != pass)
                continue;
            if (pass)
                dx *= l / len, dy *= l / len;
            Pt t = Place(Pt{a.x, a.y}, dx, dy, e);
            Arrow(c, h, Px(fr, t.x), Py(fr, t.y), dx * fr.k, -dy * fr.k);
            n++;
            cut += pass;
        }
        PutHeads(c, h, pass ? CutInk : Ink);
    }
    return n;
}

/* the legend of the arrows, from pixel x on the line at height y: an
   arrow of a round speed at the scale of f pixels for a speed of 1 (its
   speed at most ref), and the number cut to length with the largest
   speed */
static void PutArrowLegend(cairo_t *c, double x, double y, int hasv, const char *none, double top, int kind, double f,
                           double ref, int cut)
{
    const Rgb black = {0, 0, 0};
    if (!hasv) {
        Text(c, x, y, "no velocity file KAVOR.V2D", 0, black);
        return;
    }
    if (none) {
        Text(c, x, y, none, 0, black);
        return;
    }
    double s = RoundDown(ref), l = s * f;
    std::vector<Pt> h;
    Arrow(c, h, x, y - 4, l, 0);
    PutHeads(c, h);
    std::string t = Caption(kind) + Value(", this arrow %.4g", s);
    Text(c, x + l + 6, y, t, 0, black);
    if (!cut)
        return;
    cairo_text_extents_t te;
    cairo_text_extents(c, t.c_str(), &te);
    Text(c, x + l + 6 + te.x_advance, y, Value("; %.0f cut to length", cut) + Value(", up to %.4g", top), 0, CutInk);
}

int DrawVectors(const char *name, const Win &e, const std::vector<Ring> &r, const std::vector<Vel> &v, int hasv,
                Pick pk)
{
    Frame fr = MakeFrame(e, pk.title != nullptr, pk.zoom);
    Pic p;
    double w2 = fr.ox + fr.pw + 24, h2 = fr.bottom;
    OpenPic(p, name, pk.fmt, std::max(w2, 560.0), h2 + Strip, pk.title);
    cairo_t *c = p.c;
    PutRegion(c, fr, r);
    std::vector<int> fine;
    std::vector<int> k = Choose(v, e, pk, fr, fine);
    /* a few scattered points would give arrows across the picture: the
       spacing counts as a tenth of the extent at most */
    double big = std::max(e.x1 - e.x0, e.y1 - e.y0), sp = Spacing(v, k);
    if (!(sp > 0) || sp > big / 10)
        sp = big / 10;
    /* after a grid run, the sub-grid's points clear of the boundaries by
       half a spacing, where any arrow fits; they set the scale, or all of
       the sub-grid where none is (gaps narrower than the spacing, between
       many holes) */
    std::vector<int> clear = pk.grid && !pk.all ? Clear(v, k, r, sp / 2) : k;
    /* The arrows' length: 0.9 of their spacing at most, for a speed that
       the points where arrows fit reach.  Where no point stands half a
       spacing clear (gaps narrower than the spacing), the places of the
       gaps set both: the arrows' length twice the clearance (less a pixel)
       that a tenth of the places have, and the speed from those places, so
       that an arrow of that speed fits in the widest tenth of the gaps and
       slower ones in narrower gaps. */
    double unit = sp, px = 1 / fr.k;
    std::vector<int> scaled = clear.empty() ? k : clear;
    if (pk.grid && !pk.all && clear.empty() && !fine.empty()) {
        std::vector<double> room, order;
        for (int i : fine)
            room.push_back(ToBoundary(r, Pt{v[i].x, v[i].y}));
        order = room;
        size_t at = (size_t)(0.9 * (double)(order.size() - 1));
        std::nth_element(order.begin(), order.begin() + at, order.end());
        if (order[at] - px > 0) {
            unit = std::min(sp, 2 * (order[at] - px));
            scaled.clear();
            for (size_t j = 0; j < fine.size(); j++)
                if (room[j] >= order[at])
                    scaled.push_back(fine[j]);
        }
    }
    double top, ref = Robust(v, scaled, top);
    /* units of length for a speed of 1 */
    ref = std::min(top, 1.5 * ref);
    double f = pk.scale > 0 ? pk.scale : ref > 0 ? 0.9 * unit / ref : 0;
    k = clear;
    if (pk.grid && !pk.all && f > 0) {
        std::vector<int> more = Fill(v, fine, clear, r, f, 0.9 * unit, sp * (1 + 1e-9), px);
        k.insert(k.end(), more.begin(), more.end());
        Robust(v, k, top); /* the largest speed drawn, for the caption */
    }
    int cut = 0;
    cairo_rectangle(c, fr.ox, fr.oy, fr.pw, fr.ph);
    cairo_clip(c);
    int n = top > 0 ? PutArrows(c, fr, e, v, k, f, 0.9 * unit, pk.kind, cut) : 0;
    cairo_reset_clip(c);
    PutOutlines(c, fr, r);
    PutSources(c, fr, pk.src);
    PutAxes(c, fr, pk.title);
    double x = PutOutlineLegend(c, r, h2 + 17);
    /* without an arrow, why: "zero" only when every vector shown is */
    size_t shown = 0, moving = 0;
    for (const Vel &a : v)
        if (!pk.zoom || (a.x >= e.x0 && a.x <= e.x1 && a.y >= e.y0 && a.y <= e.y1))
            shown++, moving += a.u != 0 || a.v != 0;
    const char *none = !shown    ? "no velocity rows"
                       : !moving ? "all vectors zero"
                       : k.empty() ? "no arrow: no point stands clear of the boundaries (--all-arrows draws every row)"
                       : top == 0 ? "no arrow: the vectors at the arrows' points are zero (--all-arrows draws every row)"
                       : n == 0  ? "no arrow: every one shorter than a tenth of a pixel at this scale"
                                 : nullptr;
    PutArrowLegend(c, x, h2 + 17, hasv, none, top, pk.kind, f * fr.k, 0.9 * unit / f, cut);
    ClosePic(p);
    return n;
}
