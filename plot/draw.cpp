/* draw.cpp: picture files through Cairo, the pixel frame of a window, the
 * colour map, text, and the region, outlines and axes that both pictures
 * show.
 *
 * A picture is drawn once, by the same calls whatever its format: only the
 * surface differs, Cairo's SVG or PDF surface, which write the file through
 * a stream, or an image surface written out as PNG at the end.  A unit of
 * the drawing is a pixel of the PNG and of the SVG, and a point (1/72 inch)
 * of the PDF.
 */
#include <algorithm>
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "plot/plot.h"

#ifdef KAVOR_SANITIZE
/* the leak check of the sanitizer build passes over the few patterns that
   the system's fontconfig loses when Cairo first asks it for a font (1014
   bytes in 12 blocks, the same in every run): not kavor-plot's to free */
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

/* and says nothing of it on standard error, where the messages are */
extern "C" const char *__lsan_default_options()
{
    return "print_suppressions=0";
}
#endif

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

Frame MakeFrame(const Win &e, int titled, int exact)
{
    const double left = 64;               /* pixels left of it for the y labels */
    const double top = titled ? 36 : 12;  /* pixels above it */
    const double labels = 26;             /* pixels below it for the x labels */
    double w = e.x1 - e.x0, h = e.y1 - e.y0;
    /* a margin of 0.04 of the longer side, but no more than 0.15 of the
       shorter one, so that a long narrow region is not lost in grey */
    double m = std::max(w, h) > 0 && std::min(w, h) > 0 ? std::min(0.04 * std::max(w, h), 0.15 * std::min(w, h))
                                                        : 0.04 * std::max(w, h);
    if (exact)
        m = 0;
    else if (!(m > 0)) /* all points in one: a unit square round them */
        m = std::max(0.5, 1e-6 * std::max(std::fabs(e.x0), std::fabs(e.y0)));
    Frame fr;
    fr.w = Win{e.x0 - m, e.x1 + m, e.y0 - m, e.y1 + m};
    double dx = fr.w.x1 - fr.w.x0, dy = fr.w.y1 - fr.w.y0;
    /* the window's longer side 800 pixels, more for a long narrow one (200
       pixels for each time the longer side holds the shorter) up to 1200 */
    double side = std::min(1200.0, std::max(800.0, 200 * std::max(dx, dy) / std::min(dx, dy)));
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

std::string PicName(const std::string &base, int fmt)
{
    static const char *Ext[] = {".SVG", ".PNG", ".PDF"};
    return base + Ext[fmt];
}

/* Cairo's output of a picture appended to its file; a short write is
   an error of the stream */
static cairo_status_t Write(void *f, const unsigned char *d, unsigned int n)
{
    return std::fwrite(d, 1, n, (FILE *)f) == n ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

/* the surface of the format, w by h units, writing to f (the PNG's
   image is written at the end); the PDF carries no creation date (an
   empty one leaves out the time of the run that Cairo puts there), so
   that the same run gives the same bytes */
static cairo_surface_t *Surface(int fmt, FILE *f, int w, int h, const char *title)
{
    if (fmt == FmtPng)
        return cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    if (fmt == FmtSvg) {
        cairo_surface_t *s = cairo_svg_surface_create_for_stream(Write, f, w, h);
        cairo_svg_surface_set_document_unit(s, CAIRO_SVG_UNIT_PX);
        return s;
    }
    cairo_surface_t *s = cairo_pdf_surface_create_for_stream(Write, f, w, h);
    cairo_pdf_surface_set_metadata(s, CAIRO_PDF_METADATA_CREATE_DATE, "");
    cairo_pdf_surface_set_metadata(s, CAIRO_PDF_METADATA_CREATOR, "kavor-plot " KAVOR_VERSION);
    if (title)
        cairo_pdf_surface_set_metadata(s, CAIRO_PDF_METADATA_TITLE, title);
    return s;
}

void OpenPic(Pic &p, const char *name, int fmt, double w, double h, const char *title)
{
    p.name = name;
    p.fmt = fmt;
    p.f = OpenOut(p.out, name);
    p.s = Surface(fmt, p.f, (int)std::ceil(w), (int)std::ceil(h), title);
    p.c = cairo_create(p.s);
    Use(p.c, Rgb{255, 255, 255});
    cairo_paint(p.c);
    cairo_set_line_join(p.c, CAIRO_LINE_JOIN_ROUND);
    /* the glyphs placed and shaped as in the vector formats, so that a text
       takes the same room in every format */
    cairo_font_options_t *o = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(p.c, o);
    cairo_font_options_destroy(o);
    Font(p.c, 12, 0);
}

void ClosePic(Pic &p)
{
    cairo_status_t st = cairo_status(p.c);
    cairo_destroy(p.c);
    if (p.fmt == FmtPng && st == CAIRO_STATUS_SUCCESS)
        st = cairo_surface_write_to_png_stream(p.s, Write, p.f);
    cairo_surface_finish(p.s);
    if (st == CAIRO_STATUS_SUCCESS)
        st = cairo_surface_status(p.s);
    cairo_surface_destroy(p.s);
    if (!CloseOut(p.out, st == CAIRO_STATUS_SUCCESS))
        Fail("error writing %s", p.name);
}

void Use(cairo_t *c, Rgb k)
{
    cairo_set_source_rgb(c, k.r / 255.0, k.g / 255.0, k.b / 255.0);
}

void Stroke(cairo_t *c, Rgb k, double w)
{
    Use(c, k);
    cairo_set_line_width(c, w);
    cairo_stroke(c);
}

void Fill(cairo_t *c, Rgb k)
{
    Use(c, k);
    cairo_fill(c);
}

void Font(cairo_t *c, double size, int italic)
{
    cairo_select_font_face(c, "sans-serif", italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(c, size);
}

std::string Value(const char *fmt, double v)
{
    char b[64];
    std::snprintf(b, sizeof b, fmt, v);
    return b;
}

/* the place where text t starts whose anchor is at x: its start (a = 0),
   middle (0.5) or end (1) */
static double Start(cairo_t *c, const char *t, double x, double a)
{
    cairo_text_extents_t e;
    cairo_text_extents(c, t, &e);
    return x - a * e.x_advance;
}

void Text(cairo_t *c, double x, double y, const std::string &t, double a, Rgb k)
{
    cairo_move_to(c, Start(c, t.c_str(), x, a), y);
    Use(c, k);
    cairo_show_text(c, t.c_str());
}

void Halo(cairo_t *c, double x, double y, const std::string &t, double w)
{
    cairo_move_to(c, Start(c, t.c_str(), x, 0.5), y);
    cairo_text_path(c, t.c_str());
    Stroke(c, Rgb{255, 255, 255}, w);
    Text(c, x, y, t, 0.5, Rgb{0, 0, 0});
}

/* a pixel coordinate that Cairo's fixed-point numbers hold: far points
   (and not-a-number) are held at a safe distance */
static double Safe(double v)
{
    return v < 1e6 ? std::max(v, -1e6) : 1e6;
}

void MoveTo(cairo_t *c, double x, double y)
{
    cairo_move_to(c, Safe(x), Safe(y));
}

void LineTo(cairo_t *c, double x, double y)
{
    cairo_line_to(c, Safe(x), Safe(y));
}

/* whether boundary b is among those chosen: 0 exterior, 1 holes, 2 all */
static int Chosen(int b, int which)
{
    return which == 2 || (which == 1) == (b > 0);
}

void PolyPath(cairo_t *c, const Frame &fr, const std::vector<Pt> &q, int close)
{
    if (q.empty())
        return;
    MoveTo(c, Px(fr, q[0].x), Py(fr, q[0].y));
    for (size_t i = 1; i < q.size(); i++)
        LineTo(c, Px(fr, q[i].x), Py(fr, q[i].y));
    if (close)
        cairo_close_path(c);
}

void RingPath(cairo_t *c, const Frame &fr, const std::vector<Ring> &r, int which)
{
    for (const Ring &g : r)
        if (Chosen(g.b, which))
            PolyPath(c, fr, g.p, 1);
}

Rgb Colour(double t)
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
    unsigned char c[3];
    for (int k = 0; k < 3; k++)
        c[k] = (unsigned char)std::lround(m[i][k] + (m[i + 1][k] - m[i][k]) * f);
    return Rgb{c[0], c[1], c[2]};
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

/* the middle of the pixel that holds coordinate p: a line of one pixel
   there covers that pixel alone */
static double Crisp(double p)
{
    return std::floor(p) + 0.5;
}

static const Rgb AxisInk = {51, 51, 51};

/* the names of the axes, x past the right end of its axis and y above
   the top of its, and the title centred above the window */
static void PutNames(cairo_t *c, const Frame &fr, const char *title)
{
    Font(c, 12, 1);
    Text(c, fr.ox + fr.pw + 6, fr.oy + fr.ph - 3, "x", 0, Rgb{0, 0, 0});
    Text(c, fr.ox, fr.oy - 3, "y", 0.5, Rgb{0, 0, 0});
    if (title) {
        Font(c, 15, 0);
        Text(c, fr.ox + fr.pw / 2, 20, title, 0.5, Rgb{0, 0, 0});
    }
    Font(c, 12, 0);
}

/* the ticks of values v (step ten to the power e) with their labels: five
   pixels down from the x axis, or left from the y axis when vert is set */
static void PutTicks(cairo_t *c, const Frame &fr, int vert, const std::vector<double> &v, int e)
{
    for (double t : v) {
        double x = Crisp(vert ? fr.ox : Px(fr, t)), y = Crisp(vert ? Py(fr, t) : fr.oy + fr.ph);
        MoveTo(c, x, y);
        cairo_rel_line_to(c, vert ? -5 : 0, vert ? 0 : 5);
        Stroke(c, AxisInk, 1);
        Text(c, vert ? x - 8 : x, vert ? y + 4 : y + 17, TickLabel(t, e, Largest(v)), vert ? 1 : 0.5, Rgb{0, 0, 0});
    }
}

void PutAxes(cairo_t *c, const Frame &fr, const char *title)
{
    PutNames(c, fr, title);
    double xb = Crisp(fr.oy + fr.ph), yl = Crisp(fr.ox);
    MoveTo(c, yl, fr.oy);
    LineTo(c, yl, xb);
    LineTo(c, yl + fr.pw, xb);
    Stroke(c, AxisInk, 1);
    Font(c, 11, 0);
    int e;
    double st = TickStep(fr.w.x0, fr.w.x1, fr.pw, 70, e);
    PutTicks(c, fr, 0, Ticks(fr.w.x0, fr.w.x1, st), e);
    st = TickStep(fr.w.y0, fr.w.y1, fr.ph, 40, e);
    PutTicks(c, fr, 1, Ticks(fr.w.y0, fr.w.y1, st), e);
    Font(c, 12, 0);
}

/* what is drawn next kept to the window, up to cairo_restore */
static void ClipToWindow(cairo_t *c, const Frame &fr)
{
    cairo_save(c);
    cairo_rectangle(c, fr.ox, fr.oy, fr.pw, fr.ph);
    cairo_clip(c);
}

void PutRegion(cairo_t *c, const Frame &fr, const std::vector<Ring> &r)
{
    cairo_rectangle(c, fr.ox, fr.oy, fr.pw, fr.ph);
    Fill(c, Rgb{212, 212, 212});
    ClipToWindow(c, fr);
    RingPath(c, fr, r, 2);
    cairo_set_fill_rule(c, CAIRO_FILL_RULE_EVEN_ODD);
    Fill(c, Rgb{255, 255, 255});
    cairo_restore(c);
}

static const Rgb HoleInk = {192, 57, 43};

void PutOutlines(cairo_t *c, const Frame &fr, const std::vector<Ring> &r)
{
    /* a window asked for cuts the outlines at its edges; the region's own
       window holds them whole, with room for their width */
    cairo_save(c);
    cairo_rectangle(c, fr.ox - 1, fr.oy - 1, fr.pw + 2, fr.ph + 2);
    cairo_clip(c);
    RingPath(c, fr, r, 1);
    Stroke(c, HoleInk, 1.5);
    RingPath(c, fr, r, 0);
    Stroke(c, Rgb{0, 0, 0}, 1.5);
    cairo_restore(c);
}

void PutSources(cairo_t *c, const Frame &fr, const std::vector<Src> *s)
{
    if (!s)
        return;
    const Rgb ink{160, 0, 0};
    Font(c, 11, 0);
    for (const Src &q : *s) {
        if (q.density || q.x < fr.w.x0 || q.x > fr.w.x1 || q.y < fr.w.y0 || q.y > fr.w.y1)
            continue;
        double x = Px(fr, q.x), y = Py(fr, q.y);
        cairo_new_path(c);
        cairo_arc(c, x, y, 5, 0, 2 * 3.141592653589793);
        Fill(c, Rgb{255, 255, 255});
        cairo_arc(c, x, y, 5, 0, 2 * 3.141592653589793);
        Stroke(c, ink, 1.5);
        if (q.q > 0) {
            cairo_arc(c, x, y, 1.5, 0, 2 * 3.141592653589793);
            Fill(c, ink);
        } else {
            MoveTo(c, x - 3.5, y - 3.5), LineTo(c, x + 3.5, y + 3.5);
            MoveTo(c, x - 3.5, y + 3.5), LineTo(c, x + 3.5, y - 3.5);
            Stroke(c, ink, 1.2);
        }
        Halo(c, x, y - 9, "Q=" + Value("%.4G", q.q), 3);
    }
}

/* a legend line of 24 pixels from pixel x on the line at height y */
static void LegendLine(cairo_t *c, double x, double y, Rgb k)
{
    MoveTo(c, x, y - 4);
    cairo_rel_line_to(c, 24, 0);
    Stroke(c, k, 1.5);
}

double PutOutlineLegend(cairo_t *c, const std::vector<Ring> &r, double y)
{
    LegendLine(c, 10, y, Rgb{0, 0, 0});
    Text(c, 40, y, "exterior boundary", 0, Rgb{0, 0, 0});
    if (r.size() < 2)
        return 160;
    LegendLine(c, 160, y, HoleInk);
    Text(c, 190, y, (r.size() > 2 ? "holes (" : "hole (") + std::to_string(r.size() - 1) + ")", 0, Rgb{0, 0, 0});
    return 290;
}
