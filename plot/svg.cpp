/* svg.cpp: picture files, the pixel frame of a window, compact path data,
 * the colour map, and the region and outlines that both pictures show.
 */
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstring>

#include "plot/plot.h"

Win Bounds(const std::vector<Ring> &r)
{
    Win e{HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL};
    for (const Ring &g : r)
        for (Pt p : g.p) {
            e.x0 = std::min(e.x0, p.x);
            e.x1 = std::max(e.x1, p.x);
            e.y0 = std::min(e.y0, p.y);
            e.y1 = std::max(e.y1, p.y);
        }
    return e;
}

Frame MakeFrame(const Win &e, int titled)
{
    const double side = 800;              /* pixels of the window's longer side */
    const double left = 64;               /* pixels left of it for the y labels */
    const double top = titled ? 36 : 12;  /* pixels above it */
    const double labels = 26;             /* pixels below it for the x labels */
    double m = 0.04 * std::max(e.x1 - e.x0, e.y1 - e.y0);
    if (!(m > 0)) /* all points in one: a unit square round them */
        m = std::max(0.5, 1e-6 * std::max(std::fabs(e.x0), std::fabs(e.y0)));
    Frame fr;
    fr.w = Win{e.x0 - m, e.x1 + m, e.y0 - m, e.y1 + m};
    double dx = fr.w.x1 - fr.w.x0, dy = fr.w.y1 - fr.w.y0;
    fr.k = side / std::max(dx, dy);
    fr.pw = dx * fr.k;
    fr.ph = dy * fr.k;
    fr.ox = left;
    fr.oy = top;
    fr.bottom = top + fr.ph + labels;
    return fr;
}

double Px(const Frame &fr, double x)
{
    return fr.ox + (x - fr.w.x0) * fr.k;
}

double Py(const Frame &fr, double y)
{
    return fr.oy + (fr.w.y1 - y) * fr.k;
}

/* appends a number of tenths as a decimal: 1234 as "123.4", 1230 as "123" */
static void Tenths(std::string &d, long t)
{
    char b[32];
    long a = t < 0 ? -t : t;
    if (a % 10)
        std::snprintf(b, sizeof b, "%s%ld.%ld", t < 0 ? "-" : "", a / 10, a % 10);
    else
        std::snprintf(b, sizeof b, "%ld", t / 10);
    d += b;
}

/* a pixel coordinate in tenths; far points (and not-a-number) are held at
   a safe distance */
static long Round(double v)
{
    if (!(v < 1e7))
        v = 1e7;
    if (v < -1e7)
        v = -1e7;
    return std::lround(v * 10);
}

/* appends the pair of tenths a, b */
static void Pair(std::string &d, long a, long b)
{
    Tenths(d, a);
    d += ' ';
    Tenths(d, b);
}

/* writes the step held back, if any */
static void Flush(Path &p)
{
    if (!p.sx && !p.sy)
        return;
    p.d += p.n == 0 ? "l" : " ";
    Pair(p.d, p.sx, p.sy);
    p.sx = p.sy = 0;
    p.n++;
}

void MoveTo(Path &p, double x, double y)
{
    Flush(p);
    p.x = Round(x);
    p.y = Round(y);
    p.d += 'M';
    Pair(p.d, p.x, p.y);
    p.n = 0;
}

void LineTo(Path &p, double x, double y)
{
    long a = Round(x), b = Round(y);
    long dx = a - p.x, dy = b - p.y;
    if (!dx && !dy)
        return;
    /* a step on in the same direction lengthens the one held back */
    if (p.sx * dy - p.sy * dx != 0 || p.sx * dx + p.sy * dy <= 0)
        Flush(p);
    p.sx += dx;
    p.sy += dy;
    p.x = a;
    p.y = b;
}

void ClosePath(Path &p)
{
    Flush(p);
    p.d += 'z';
}

const char *PathData(Path &p)
{
    Flush(p);
    return p.d.c_str();
}

/* whether boundary b is among those chosen: 0 exterior, 1 holes, 2 all */
static int Chosen(int b, int which)
{
    return which == 2 || (which == 1) == (b > 0);
}

void PolyPath(Path &p, const Frame &fr, const std::vector<Pt> &q, int close)
{
    if (q.empty())
        return;
    MoveTo(p, Px(fr, q[0].x), Py(fr, q[0].y));
    for (size_t i = 1; i < q.size(); i++)
        LineTo(p, Px(fr, q[i].x), Py(fr, q[i].y));
    if (close)
        ClosePath(p);
}

void RingPath(Path &p, const Frame &fr, const std::vector<Ring> &r, int which)
{
    for (const Ring &g : r)
        if (Chosen(g.b, which))
            PolyPath(p, fr, g.p, 1);
}

void OpenSvg(Svg &s, const char *name, double w, double h)
{
    s.name = name;
    s.f = std::fopen(name, "w");
    if (!s.f)
        Fail("can't create %s: %s", name, std::strerror(errno));
    Put(s, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    Put(s, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\"",
        std::ceil(w), std::ceil(h), std::ceil(w), std::ceil(h));
    Put(s, " font-family=\"sans-serif\" font-size=\"12\">\n");
}

void Put(Svg &s, const char *fmt, ...)
{
    va_list a;
    va_start(a, fmt);
    std::vfprintf(s.f, fmt, a);
    va_end(a);
}

void PutPath(Svg &s, Path &p, const char *attr)
{
    const char *d = PathData(p);
    if (!*d)
        return;
    Put(s, "<path %s d=\"", attr);
    std::fputs(d, s.f);
    Put(s, "\"/>\n");
}

void CloseSvg(Svg &s)
{
    Put(s, "</svg>\n");
    int err = std::ferror(s.f);
    if (std::fclose(s.f) != 0 || err)
        Fail("error writing %s", s.name);
}

std::string Colour(double t)
{
    /* a dark blue, teal, green, yellow ramp of even lightness steps */
    static const unsigned char m[9][3] = {{68, 1, 84},    {71, 44, 122}, {59, 81, 139},  {44, 113, 142}, {33, 144, 141},
                                          {39, 173, 129}, {92, 200, 99}, {170, 220, 50}, {253, 231, 37}};
    if (!(t > 0))
        t = 0;
    if (t > 1)
        t = 1;
    double f = t * 8;
    int i = (int)f;
    if (i > 7)
        i = 7;
    f -= i;
    char b[8];
    int c[3];
    for (int k = 0; k < 3; k++)
        c[k] = (int)std::lround(m[i][k] + (m[i + 1][k] - m[i][k]) * f);
    std::snprintf(b, sizeof b, "#%02x%02x%02x", c[0], c[1], c[2]);
    return b;
}

/* the tick step for coordinates from a to b on n pixels, ticks at least
   gap pixels apart: 1, 2 or 5 times ten to the power e */
static double TickStep(double a, double b, double n, double gap, int &e)
{
    double s = (b - a) * gap / n;
    e = 0;
    if (!(s > 1e-300 && s < 1e300)) /* no ticks for coordinates out of range */
        return HUGE_VAL;
    e = (int)std::floor(std::log10(s));
    double t = std::pow(10.0, e);
    if (t * 1.000001 >= s)
        return t;
    if (2 * t >= s)
        return 2 * t;
    if (5 * t >= s)
        return 5 * t;
    e++;
    return 10 * t;
}

/* the tick values of the coordinates from a to b: multiples of the step,
   at most 100 */
static std::vector<double> Ticks(double a, double b, double step)
{
    std::vector<double> v;
    if (!(step < HUGE_VAL))
        return v;
    double i0 = std::ceil(a / step), i1 = std::floor(b / step);
    for (int j = 0; j < 100 && i0 + j <= i1; j++) {
        if (j && i0 + j == i0 + j - 1)
            break;
        v.push_back((i0 + j) * step + 0.0); /* + 0 makes a zero positive */
    }
    return v;
}

/* the label of tick value v with a step of ten to the power e: as many
   decimals as the step has, in exponent form when they would be many */
static std::string TickLabel(double v, int e, double big)
{
    char b[48];
    if (big < 1e9 && e >= -6)
        std::snprintf(b, sizeof b, "%.*f", e < 0 ? -e : 0, v);
    else
        std::snprintf(b, sizeof b, "%.*e", big > 0 ? std::max(0, std::min(16, (int)std::floor(std::log10(big)) - e)) : 0,
                      v);
    return b;
}

/* the largest magnitude of the values */
static double Largest(const std::vector<double> &v)
{
    double m = 0;
    for (double x : v)
        m = std::max(m, std::fabs(x));
    return m;
}

/* writes text with the characters that mark up escaped */
static void PutText(Svg &s, const char *t)
{
    for (; *t; t++)
        if (*t == '<')
            Put(s, "&lt;");
        else if (*t == '>')
            Put(s, "&gt;");
        else if (*t == '&')
            Put(s, "&amp;");
        else
            Put(s, "%c", *t);
}

/* the names of the axes, x past the right end of its axis and y above
   the top of its, and the title centred above the window */
static void PutNames(Svg &s, const Frame &fr, const char *title)
{
    Put(s, "<text id=\"x-name\" x=\"%.1f\" y=\"%.1f\" font-style=\"italic\">x</text>\n", fr.ox + fr.pw + 6,
        fr.oy + fr.ph - 3);
    Put(s, "<text id=\"y-name\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" font-style=\"italic\">y</text>\n",
        fr.ox, fr.oy - 3);
    if (!title)
        return;
    Put(s, "<text id=\"title\" x=\"%.1f\" y=\"20\" text-anchor=\"middle\" font-size=\"15\">", fr.ox + fr.pw / 2);
    PutText(s, title);
    Put(s, "</text>\n");
}

void PutAxes(Svg &s, const Frame &fr, const char *title)
{
    PutNames(s, fr, title);
    double xb = fr.oy + fr.ph, yl = fr.ox;
    Put(s, "<path d=\"M%.1f %.1fV%.1fH%.1f\" fill=\"none\" stroke=\"#333333\" stroke-width=\"1\"/>\n", yl, fr.oy, xb,
        yl + fr.pw);
    int e;
    double st = TickStep(fr.w.x0, fr.w.x1, fr.pw, 70, e);
    std::vector<double> v = Ticks(fr.w.x0, fr.w.x1, st);
    Put(s, "<g id=\"x-axis\" font-size=\"11\" text-anchor=\"middle\" shape-rendering=\"crispEdges\">\n");
    for (double x : v) {
        double px = Px(fr, x);
        Put(s, "<path d=\"M%.1f %.1fv5\" stroke=\"#333333\"/><text x=\"%.1f\" y=\"%.1f\">%s</text>\n", px, xb, px,
            xb + 17, TickLabel(x, e, Largest(v)).c_str());
    }
    Put(s, "</g>\n");
    st = TickStep(fr.w.y0, fr.w.y1, fr.ph, 40, e);
    v = Ticks(fr.w.y0, fr.w.y1, st);
    Put(s, "<g id=\"y-axis\" font-size=\"11\" text-anchor=\"end\" shape-rendering=\"crispEdges\">\n");
    for (double y : v) {
        double py = Py(fr, y);
        Put(s, "<path d=\"M%.1f %.1fh-5\" stroke=\"#333333\"/><text x=\"%.1f\" y=\"%.1f\">%s</text>\n", yl, py, yl - 8,
            py + 4, TickLabel(y, e, Largest(v)).c_str());
    }
    Put(s, "</g>\n");
}

void PutRegion(Svg &s, const Frame &fr, const std::vector<Ring> &r)
{
    Put(s, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#d4d4d4\"/>\n", fr.ox, fr.oy, fr.pw,
        fr.ph);
    Path p{};
    RingPath(p, fr, r, 2);
    PutPath(s, p, "fill=\"#ffffff\" fill-rule=\"evenodd\"");
}

void PutOutlines(Svg &s, const Frame &fr, const std::vector<Ring> &r)
{
    Path h{}, e{};
    RingPath(h, fr, r, 1);
    RingPath(e, fr, r, 0);
    PutPath(s, h, "fill=\"none\" stroke=\"#c0392b\" stroke-width=\"1.5\" stroke-linejoin=\"round\"");
    PutPath(s, e, "fill=\"none\" stroke=\"#000000\" stroke-width=\"1.5\" stroke-linejoin=\"round\"");
}

double PutOutlineLegend(Svg &s, const std::vector<Ring> &r, double y)
{
    Put(s, "<path d=\"M10 %.1fh24\" stroke=\"#000000\" stroke-width=\"1.5\"/>\n", y - 4);
    Put(s, "<text x=\"40\" y=\"%.1f\">exterior boundary</text>\n", y);
    if (r.size() < 2)
        return 160;
    Put(s, "<path d=\"M160 %.1fh24\" stroke=\"#c0392b\" stroke-width=\"1.5\"/>\n", y - 4);
    Put(s, "<text x=\"190\" y=\"%.1f\">%s (%zu)</text>\n", y, r.size() > 2 ? "holes" : "hole", r.size() - 1);
    return 290;
}
