/* test_plot.cpp: kavor-plot on run files made here and by kavor itself.
 *
 * The pictures are rendered by rsvg-convert (SVG) or pdftoppm (PDF), or read
 * as they are (PNG), and looked at pixel by pixel: contour lines and colour
 * bands where the levels of a known field lie, arrows along known
 * velocities, outlines round the region and its holes; their texts are
 * read from the PDF by pdftotext with the place of each word.  Then the
 * failure messages, and the runs without velocity rows, grid or triangles.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "harness.h"
#include "png.h"

/* --- running the programs */

static Outcome Plot(const Scratch &d, const std::string &args = "")
{
    return Shell(d, Quote(KAVOR_PLOT_EXE) + (args.empty() ? "" : " " + args));
}

#define NEED_RENDERER()                                                                                                \
    do {                                                                                                               \
        if (!OnPath("rsvg-convert"))                                                                                   \
            GTEST_SKIP() << "rsvg-convert is not installed (Debian package librsvg2-bin): picture not checked";        \
        if (!PngReadable())                                                                                            \
            GTEST_SKIP() << "tests built without zlib: the rendered picture cannot be read";                           \
    } while (0)

#define NEED_PDFTOTEXT()                                                                                               \
    do {                                                                                                               \
        if (!OnPath("pdftotext"))                                                                                      \
            GTEST_SKIP() << "pdftotext is not installed (Debian package poppler-utils): texts not checked";            \
    } while (0)

/* the picture rendered to pixels at one pixel a unit: an SVG by
   rsvg-convert, a PDF by pdftoppm at 72 dots an inch, a PNG as it is */
static Image Render(const Scratch &d, const std::string &name)
{
    Image im;
    std::string ext = name.substr(name.size() - 3), png = ext == "PNG" ? name : "pic.png";
    if (ext != "PNG") {
        Outcome o = Shell(d, ext == "SVG" ? "rsvg-convert -o pic.png " + name
                                          : "pdftoppm -r 72 -png -singlefile " + name + " pic");
        EXPECT_EQ(o.rc, 0) << o.err;
    }
    EXPECT_EQ(ReadPng(d.Path(png), im), "") << name;
    return im;
}

/* a word of a PDF picture's text and the middle of its box in pixels */
struct Word {
    double x, y;
    std::string t;
};

/* the text of a PDF's XML with its five entities replaced */
static std::string Unescape(std::string s)
{
    const char *ent[5][2] = {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (auto &e : ent)
        for (size_t p; (p = s.find(e[0])) != std::string::npos;)
            s.replace(p, std::strlen(e[0]), e[1]);
    return s;
}

/* the words of the PDF picture, as pdftotext finds them */
static std::vector<Word> Words(const Scratch &d, const std::string &pdf)
{
    Outcome o = Shell(d, "pdftotext -bbox " + pdf + " -");
    EXPECT_EQ(o.rc, 0) << o.err;
    std::vector<Word> w;
    for (size_t p = o.out.find("<word "); p != std::string::npos; p = o.out.find("<word ", p + 1)) {
        double x0, y0, x1, y1;
        if (std::sscanf(o.out.c_str() + p, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">", &x0, &y0,
                        &x1, &y1) != 4)
            ADD_FAILURE() << o.out.substr(p, 100);
        size_t a = o.out.find('>', p) + 1;
        w.push_back(Word{(x0 + x1) / 2, (y0 + y1) / 2, Unescape(o.out.substr(a, o.out.find('<', a) - a))});
    }
    return w;
}

/* the lines of text of the words whose middles lie within x0..x1 and
   y0..y1: top to bottom, each left to right, words less than 4 pixels
   apart in height on one line */
static std::vector<std::string> TextLines(const std::vector<Word> &all, double x0, double x1, double y0, double y1)
{
    std::vector<Word> w;
    for (const Word &a : all)
        if (a.x >= x0 && a.x <= x1 && a.y >= y0 && a.y <= y1)
            w.push_back(a);
    std::sort(w.begin(), w.end(), [](const Word &a, const Word &b) { return a.y < b.y; });
    std::vector<std::string> l;
    for (size_t i = 0, j; i < w.size(); i = j) {
        for (j = i + 1; j < w.size() && w[j].y - w[i].y < 4;)
            j++;
        std::sort(w.begin() + i, w.begin() + j, [](const Word &a, const Word &b) { return a.x < b.x; });
        std::string s;
        for (size_t k = i; k < j; k++)
            s += (k > i ? " " : "") + w[k].t;
        l.push_back(s);
    }
    return l;
}

/* the lines joined by blanks, from the last to the first when up is set */
static std::string Joined(std::vector<std::string> l, int up = 0)
{
    if (up)
        std::reverse(l.begin(), l.end());
    std::string s;
    for (const std::string &a : l)
        s += (s.empty() ? "" : " ") + a;
    return s;
}

/* --- run files made here, in the forms that kavor writes */

typedef std::vector<std::pair<double, double>> Poly;

static std::string Num(double v)
{
    char b[40];
    std::snprintf(b, sizeof b, "%.9G", v);
    return b;
}

static std::string Join(const std::vector<std::string> &l, const std::string &end)
{
    std::string s;
    for (const std::string &x : l)
        s += x + end;
    return s;
}

/* the outline file: each polygon closed, boundary 0 first */
static std::string OutlineFile(const std::vector<Poly> &b, const std::string &end = "\r\n")
{
    std::vector<std::string> l;
    for (size_t i = 0; i < b.size(); i++)
        for (size_t k = 0; k <= b[i].size(); k++) {
            auto p = b[i][k % b[i].size()];
            l.push_back(Num(p.first) + " " + Num(p.second) + " " + std::to_string(i));
        }
    return Join(l, end);
}

/* the vector command file with this window */
static std::string VectorFile(double x0, double x1, double y0, double y1, int nb, const std::string &end = "\r\n")
{
    std::vector<std::string> l = {"QM4",
                                  "!PLOT",
                                  "EQUAL",
                                  "LETTERS",
                                  "6*0 1 0",
                                  "ARROW",
                                  "0 0",
                                  "NOAXES",
                                  "NOLEGEND",
                                  "NOTITLE",
                                  "X",
                                  Num(x0) + " " + Num(x1),
                                  "Y",
                                  Num(y0) + " " + Num(y1),
                                  "KAVOR.V2D",
                                  "NOCOLOR",
                                  "NEWFILE",
                                  "KAVOR.P2D",
                                  "3 " + std::to_string(nb) + " " + std::to_string(nb)};
    for (int i = 0; i < nb; i++) {
        l.push_back("!user");
        l.push_back("!user:X+=abs(C[2]-" + std::to_string(i) + ")*20");
        l.push_back(i ? "1 2 1 1 3" : "1 2 1 1 2");
        l.push_back(i ? "INTERNAL BOUNDARY " + std::to_string(i) : "EXTERNAL BOUNDARY");
    }
    l.push_back("!END");
    return Join(l, end);
}

/* the contour command file with line 7 as "%G %G %G" */
static std::string ContourFile(double umin, double umax, double x1, double y1, const std::string &end = "\r\n")
{
    char u[120];
    std::snprintf(u, sizeof u, "%G %G %G", umin, umax, (umax - umin) * 0.0625);
    return Join({"QM4", "!PLOT", "EQUAL", "NOAXES", "NOLEGEND", "COLOR", u, "NOTITLE", "X", "0 " + Num(x1), "Y",
                 "0 " + Num(y1), "KAVOR.TRI", "!END"},
                end);
}

typedef std::function<double(double, double)> Field;

static const char *NoGridLine = "KAV0R.SVG: not written, no contour command file KAV0R.QM4 (no grid in this run)\n";

/* the velocity rows of the nx by ny grid of unit spacing from the origin,
   with U = f(x, y) and no velocity */
static std::string GridRows(int nx, int ny, const Field &f, const std::string &end = "\r\n")
{
    std::vector<std::string> l;
    for (int r = 0; r < ny; r++)
        for (int c = 0; c < nx; c++)
            l.push_back(Num(c) + " " + Num(r) + " 0 0 " + Num(f(c, r)));
    return Join(l, end);
}

static Poly Rect(double x0, double y0, double x1, double y1, int cw = 0)
{
    if (cw)
        return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

/* one row of the full-precision results table: boundary, point, U and
   dU/dN */
struct Res {
    int b;
    double x, y, U, dN;
};

/* the full-precision results table of these rows, U given, dU/dT 0 */
static std::string TableFile(const std::vector<Res> &r, const std::string &end = "\r\n")
{
    std::vector<std::string> l = {"point,boundary,x,y,U,dU/dN,dU/dT,given"};
    for (size_t i = 0; i < r.size(); i++) {
        char h[200];
        std::snprintf(h, sizeof h, "%zu,%d,%.17G,%.17G,%.17G,%.17G,0,U", i + 1, r[i].b, r[i].x, r[i].y, r[i].U,
                      r[i].dN);
        l.push_back(h);
    }
    return Join(l, end);
}

/* the rows of the polygons of OutlineFile with U = f(x, y): kavor holds
   the nodes of a boundary from the second point of its outline on */
static std::vector<Res> NodeRows(const std::vector<Poly> &b, const Field &f)
{
    std::vector<Res> r;
    for (size_t i = 0; i < b.size(); i++)
        for (size_t k = 1; k <= b[i].size(); k++) {
            auto p = b[i][k % b[i].size()];
            r.push_back(Res{(int)i, p.first, p.second, f(p.first, p.second), 0});
        }
    return r;
}

/* writes the outline of the polygons and the table of their nodes with U
   = f(x, y) */
static void Outline(
    const Scratch &d, const std::vector<Poly> &b, const std::string &end = "\r\n",
    const Field &f = [](double, double) { return 0.0; })
{
    d.Write("KAVOR.P2D", OutlineFile(b, end));
    d.Write("KAVOR.CSV", TableFile(NodeRows(b, f), end));
}

/* the lines of the output after those of the boundaries */
static std::string Pictures(const std::string &out)
{
    size_t a = 0;
    while (out.compare(a, 9, "boundary ") == 0)
        a = out.find('\n', a) + 1;
    return out.substr(a);
}

/* --- where the pictures put a point, and what the pixels show */

/* the pictures show the region's extent with a margin of 0.04 of its
   longer side all round; that window's longer side spans 800 pixels and
   its upper left corner is 64 pixels from the left, 12 from the top (36
   under a title) */
struct Map {
    double x0, y1, k, top;
    double X(double x) const { return 64 + (x - x0) * k; }
    double Y(double y) const { return top + (y1 - y) * k; }
};

/* the map of a region from x0 to x1 and y0 to y1: a margin of 0.04 of
   its longer side but 0.15 of its shorter at most, the longer side of the
   window 800 pixels, or 200 for each time it holds the shorter up to 1200 */
static Map MapOf(double x0, double x1, double y0, double y1, double top = 12)
{
    double w = x1 - x0, h = y1 - y0, m = std::min(0.04 * std::max(w, h), 0.15 * std::min(w, h));
    double a = (std::max(w, h) + 2 * m) / (std::min(w, h) + 2 * m);
    return Map{x0 - m, y1 + m, std::min(1200.0, std::max(800.0, 200 * a)) / (std::max(w, h) + 2 * m), top};
}

/* the extent of a run's outline file: x0, x1, y0, y1 */
static std::vector<double> ExtentOfRun(const Scratch &d)
{
    std::vector<double> e = {HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL};
    std::istringstream in(d.Read("KAVOR.P2D"));
    double x, y, b;
    while (in >> x >> y >> b)
        e = {std::min(e[0], x), std::max(e[1], x), std::min(e[2], y), std::max(e[3], y)};
    return e;
}

static Map MapOfRun(const Scratch &d)
{
    std::vector<double> e = ExtentOfRun(d);
    return MapOf(e[0], e[1], e[2], e[3]);
}

typedef int (*Test)(const unsigned char *);

static int White(const unsigned char *p)
{
    return p[0] > 245 && p[1] > 245 && p[2] > 245;
}

static int Grey(const unsigned char *p)
{
    return std::abs(p[0] - 212) < 8 && std::abs(p[1] - 212) < 8 && std::abs(p[2] - 212) < 8;
}

static int Filled(const unsigned char *p)
{
    return !White(p) && !Grey(p);
}

static int Black(const unsigned char *p)
{
    return p[0] < 90 && p[1] < 90 && p[2] < 90;
}

static int Red(const unsigned char *p)
{
    return p[0] - p[1] > 80;
}

static int Ink(const unsigned char *p)
{
    return p[2] - p[0] > 40;
}

/* whether a pixel within one of (x, y) passes the test */
static int Near(const Image &im, double x, double y, Test t)
{
    int cx = (int)std::floor(x), cy = (int)std::floor(y);
    for (int j = cy - 1; j <= cy + 1; j++)
        for (int i = cx - 1; i <= cx + 1; i++)
            if (i >= 0 && j >= 0 && i < im.w && j < im.h && t(im.At(i, j)))
                return 1;
    return 0;
}

static int At(const Image &im, const Map &m, double x, double y, Test t)
{
    return t(im.At((int)m.X(x), (int)m.Y(y)));
}

static int Dist(const unsigned char *a, const unsigned char *b)
{
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

/* the bounding box of the pixels that pass the test: x0, x1, y0, y1 */
static std::vector<int> Box(const Image &im, Test t, int x0 = 0, int x1 = 1 << 30, int y0 = 0, int y1 = 1 << 30)
{
    std::vector<int> b = {im.w, -1, im.h, -1};
    for (int y = std::max(y0, 0); y < std::min(y1, im.h); y++)
        for (int x = std::max(x0, 0); x < std::min(x1, im.w); x++)
            if (t(im.At(x, y)))
                b = {std::min(b[0], x), std::max(b[1], x), std::min(b[2], y), std::max(b[3], y)};
    return b;
}

/* the texts of a contour picture's key, right of the window whose right
   edge is at pixel xr: the values of its levels bottom to top, and its
   ends, "max HI min LO" */
static void KeyTexts(const std::vector<Word> &w, double xr, std::string &values, std::string &ends)
{
    std::vector<std::string> l = TextLines(w, xr + 20, 1e9, 0, 1e9);
    values = ends = "";
    if (l.size() < 2)
        return;
    ends = l.front() + " " + l.back();
    values = Joined(std::vector<std::string>(l.begin() + 1, l.end() - 1), 1);
}

static int Dark(const unsigned char *p)
{
    return p[0] < 140 && p[1] < 140 && p[2] < 140;
}

/* --- contour lines and bands of linear fields */

/* a field U = a x + b y + c on the rectangle 0..10 by 0..4 */
struct Linear {
    const char *name;
    double a, b, c;
    const char *end; /* line end of every file */
    double step;     /* the round step of about 12 levels over its range */
    int levels;      /* their number */
};

/* writes the run files of the field: grid of unit spacing, window -1..11
   by -2..6 */
static void LinearRun(const Scratch &d, const Linear &f, double &umin, double &umax)
{
    Field u = [&](double x, double y) { return f.a * x + f.b * y + f.c; };
    umin = std::min({u(0, 0), u(10, 0), u(0, 4), u(10, 4)});
    umax = std::max({u(0, 0), u(10, 0), u(0, 4), u(10, 4)});
    Outline(d, {Rect(0, 0, 10, 4)}, f.end, u);
    d.Write("KAVOR.QM4", VectorFile(-1, 11, -2, 6, 1, f.end));
    d.Write("KAV0R.QM4", ContourFile(umin, umax, 10, 4, f.end));
    d.Write("KAVOR.V2D", GridRows(11, 5, u, f.end));
}

/* the pixel columns where the levels cross row y, between columns c0, c1 */
static std::vector<double> Expected(const Linear &f, const Map &m, double umin, double umax, double y, int c0, int c1)
{
    std::vector<double> e;
    for (double k = std::ceil(umin / f.step - 1e-9); k * f.step <= umax + 1e-9; k++) {
        double px = m.X((k * f.step - f.b * y - f.c) / f.a);
        if (px > c0 + 2 && px < c1 - 2)
            e.push_back(px);
    }
    std::sort(e.begin(), e.end());
    return e;
}

/* the centres of the runs of coloured pixels in row py between c0 and c1 */
static std::vector<double> Runs(const Image &im, int py, int c0, int c1)
{
    std::vector<double> r;
    double sw = 0, sx = 0;
    for (int x = c0; x <= c1 + 1; x++) {
        const unsigned char *p = im.At(x, py);
        double w = x <= c1 ? 765 - (p[0] + p[1] + p[2]) : 0;
        if (w > 30) {
            sw += w;
            sx += w * x;
        } else if (sw > 0) {
            double c = sx / sw + 0.5;
            if (c > c0 + 2 && c < c1 - 2)
                r.push_back(c);
            sw = sx = 0;
        }
    }
    return r;
}

static const Linear Fields[] = {
    {"U = x", 1, 0, 0, "\r\n", 1, 11},
    {"U = 10 - x", -1, 0, 10, "\r\n", 1, 11},
    {"U = x + y/2, across the diagonals", 1, 0.5, 0, "\r\n", 1, 13},
    {"U = 2x - 3, files with LF line ends", 2, 0, -3, "\n", 2, 10},
    {"U = 0.5 - 0.1x + 0.02y, files with CR line ends", -0.1, 0.02, 0.5, "\r", 0.1, 11},
};

static const double Rows[] = {0.3, 1.5, 2.5, 3.7};

/* a row of a contour picture: the picture, the pixel row, the pixel columns
   of the region's inside (4 pixels off its sides) and the columns where the
   levels cross the row */
struct PicRow {
    const Image &im;
    int py, c0, c1;
    std::vector<double> e;
};

/* kavor-plot with args on the run files of each linear field; out checks
   the outcome of a successful run, row each row of Rows of its contour
   picture */
static void EachFieldRow(const std::string &args, const std::function<void(const Linear &, const Outcome &)> &out,
                         const std::function<void(const PicRow &)> &row)
{
    for (const Linear &f : Fields) {
        SCOPED_TRACE(f.name);
        Scratch d;
        double umin, umax;
        LinearRun(d, f, umin, umax);
        Outcome o = Plot(d, args);
        ASSERT_EQ(o.rc, 0) << o.err;
        out(f, o);
        Image im = Render(d, "KAV0R.SVG");
        Map m = MapOf(0, 10, 0, 4);
        int c0 = (int)m.X(0) + 4, c1 = (int)m.X(10) - 4;
        for (double y : Rows) {
            SCOPED_TRACE(y);
            row(PicRow{im, (int)m.Y(y), c0, c1, Expected(f, m, umin, umax, y, c0, c1)});
            if (testing::Test::HasFatalFailure())
                return;
        }
    }
}

TEST(PlotContours, LinesLieWhereTheLevelsCrossEachRow)
{
    NEED_RENDERER();
    EachFieldRow(
        "--lines",
        [](const Linear &f, const Outcome &o) {
            EXPECT_EQ(Pictures(o.out), "KAVOR.SVG: 1 boundary, 0 arrows of 55 velocity rows\n"
                                       "KAV0R.SVG: 80 triangles, " +
                                           std::to_string(f.levels) + " levels\n");
        },
        [](const PicRow &p) {
            std::vector<double> r = Runs(p.im, p.py, p.c0, p.c1);
            ASSERT_EQ(r.size(), p.e.size());
            for (size_t i = 0; i < p.e.size(); i++)
                EXPECT_NEAR(r[i], p.e[i], 1.0) << "level line " << i;
        });
}

TEST(PlotContours, BandsChangeColourAtTheLevelsAndLinesMarkThem)
{
    NEED_RENDERER();
    EachFieldRow("", [](const Linear &, const Outcome &) {}, [](const PicRow &p) {
        ASSERT_GE(p.e.size(), 8u);
        const unsigned char *last = nullptr;
        for (size_t i = 0; i + 1 < p.e.size(); i++) {
            /* one colour from level i to level i+1, another than the last band */
            const unsigned char *b = p.im.At((int)p.e[i] + 3, p.py);
            EXPECT_FALSE(White(b) || Grey(b));
            for (int x = (int)p.e[i] + 3; x < p.e[i + 1] - 3; x++)
                ASSERT_LE(Dist(p.im.At(x, p.py), b), 6) << "band " << i << " at column " << x;
            if (last) {
                EXPECT_GT(Dist(b, last), 12) << "band " << i;
            }
            /* the line of level i+1: darker than the bands on either side */
            const unsigned char *n = p.im.At((int)p.e[i + 1] + 3, p.py);
            int dark = 0;
            for (int x = (int)p.e[i + 1] - 2; x <= p.e[i + 1] + 2; x++) {
                const unsigned char *q = p.im.At(x, p.py);
                int s = q[0] + q[1] + q[2];
                dark |= s + 25 < b[0] + b[1] + b[2] && s + 25 < n[0] + n[1] + n[2];
            }
            EXPECT_TRUE(dark) << "no line at level " << i + 1;
            last = b;
        }
    });
}

/* the levels asked on the command line, on U = x over 0..10 */
static const struct {
    const char *arg, *key;
} Asked[] = {
    {"", "0 1 2 3 4 5 6 7 8 9 10"},
    {"--levels 5", "0 2 4 6 8 10"},
    {"--levels 4", "0 2.5 5 7.5 10"},
    {"--levels 2", "0 5 10"},
    {"--levels 0.5:1.5:9", "0.5 2 3.5 5 6.5 8"},
    {"--levels 3:3:3", "3"},
    {"--levels -5:5:20", "-5 0 5 10 15 20"},
    {"--levels 2.5:2.5:9", "2.5 5 7.5"},
};

TEST(PlotContours, LevelsAreRoundStepsOrThoseAsked)
{
    const char *bad[] = {"--levels 0", "--levels 1001", "--levels x", "--levels 1:0:2", "--levels 2:1:1",
                         "--levels 0:0.001:10", "--levels 1:2", "--levels 1::2:3", "--levels"};
    for (const char *a : bad) {
        Scratch d;
        Outcome o = Plot(d, a);
        EXPECT_EQ(o.rc, 1) << a;
        EXPECT_EQ(o.err.substr(0, 27), "kavor-plot: --levels takes ") << a;
    }
    NEED_PDFTOTEXT();
    for (auto &c : Asked) {
        SCOPED_TRACE(c.arg);
        Scratch d;
        double umin, umax;
        LinearRun(d, Fields[0], umin, umax);
        Outcome o = Plot(d, std::string(c.arg) + " --format pdf");
        ASSERT_EQ(o.rc, 0) << o.err;
        std::string values, ends;
        KeyTexts(Words(d, "KAV0R.PDF"), MapOf(0, 10, 0, 4).X(10.4), values, ends);
        EXPECT_EQ(values, c.key);
        long n = std::count(c.key, c.key + std::strlen(c.key), ' ') + 1;
        EXPECT_NE(o.out.find(", " + std::to_string(n) + (n == 1 ? " level\n" : " levels\n")), std::string::npos);
        /* the key reaches the least and greatest U */
        EXPECT_EQ(ends, "max 10 min 0");
    }
    /* 1001 levels within 1E-297 of 0, under a field of 0 to 10: the key's
       marks all but meet, and its value stands at the first alone (the
       count of levels a value was once the integer of 14 / 0, which the
       sanitizer build reports) */
    Scratch d;
    double umin, umax;
    LinearRun(d, Fields[0], umin, umax);
    Outcome o = Plot(d, "--levels 0:1e-300:1e-297 --format pdf");
    ASSERT_EQ(o.rc, 0) << o.err;
    EXPECT_NE(o.out.find("KAV0R.PDF: 80 triangles, 1001 levels\n"), std::string::npos) << o.out;
    std::string values, ends;
    KeyTexts(Words(d, "KAV0R.PDF"), MapOf(0, 10, 0, 4).X(10.4), values, ends);
    EXPECT_EQ(values, "0");
}

/* levels over ranges that are not round: the step of (hi - lo) / n, or the
   one asked, must not be lost to the rounding of the tenths (0.3 / 3 is
   0.10000000000000002, 0.1 + 2 * 0.1 is 0.30000000000000004) */
static const struct {
    double lo, hi;
    const char *arg, *key;
} NotRound[] = {
    {0.1, 0.4, "--levels 3", "0.1 0.2 0.3 0.4"},
    {0.6, 0.9, "--levels 3", "0.6 0.7 0.8 0.9"},
    {-0.4, -0.1, "--levels 3", "-0.4 -0.3 -0.2 -0.1"},
    {0.7, 1.3, "--levels 6", "0.7 0.8 0.9 1 1.1 1.2 1.3"},
    {0.1, 0.3, "--levels 2", "0.1 0.2 0.3"},
    {-0.3, 0.6, "--levels 9", "-0.3 -0.2 -0.1 0 0.1 0.2 0.3 0.4 0.5 0.6"},
    {0.05, 0.35, "--levels 3", "0.1 0.2 0.3"},
    {0.13, 0.87, "", "0.2 0.3 0.4 0.5 0.6 0.7 0.8"},
    {0.1, 0.4, "--levels 0.1:0.1:0.3", "0.1 0.2 0.3"},
};

TEST(PlotContours, LevelsOfRangesThatAreNotRound)
{
    bool texts = OnPath("pdftotext");
    for (auto &c : NotRound) {
        SCOPED_TRACE(std::string(c.arg) + " over " + Num(c.lo) + " to " + Num(c.hi));
        Scratch d;
        Linear f = {"", (c.hi - c.lo) / 10, 0, c.lo, "\r\n", 0, 0};
        double umin, umax;
        LinearRun(d, f, umin, umax);
        Outcome o = Plot(d, std::string(c.arg) + " --format pdf");
        ASSERT_EQ(o.rc, 0) << o.err;
        long n = std::count(c.key, c.key + std::strlen(c.key), ' ') + 1;
        EXPECT_EQ(Pictures(o.out).substr(Pictures(o.out).find("KAV0R")),
                  "KAV0R.PDF: 80 triangles, " + std::to_string(n) + " levels\n");
        if (texts) {
            std::string values, ends;
            KeyTexts(Words(d, "KAV0R.PDF"), MapOf(0, 10, 0, 4).X(10.4), values, ends);
            EXPECT_EQ(values, c.key);
            EXPECT_EQ(ends, "max " + Num(c.hi) + " min " + Num(c.lo));
        }
    }
    NEED_PDFTOTEXT(); /* says that the keys went unchecked */
}

TEST(PlotContours, LabelsNameTheLevelsOnTheLines)
{
    Scratch d;
    double umin, umax;
    LinearRun(d, Fields[0], umin, umax);
    NEED_PDFTOTEXT();
    Map m = MapOf(0, 10, 0, 4);
    /* the texts within the region's extent */
    auto inside = [&]() { return Joined(TextLines(Words(d, "KAV0R.PDF"), m.X(0), m.X(10), m.Y(4), m.Y(0))); };
    ASSERT_EQ(Plot(d, "--levels 2 --labels --format pdf").rc, 0);
    /* the line of 10 runs along the region's right edge and takes no
       label, which would sit on the boundary (that of 0 is none: U reaches
       0 only at the edge, from above); the one of 5 crosses its middle, 4
       units long */
    EXPECT_EQ(inside(), "5");
    ASSERT_EQ(Plot(d, "--levels 2 --format pdf").rc, 0);
    EXPECT_EQ(inside(), "");
    NEED_RENDERER();
    ASSERT_EQ(Plot(d, "--levels 2 --labels --lines").rc, 0);
    Image im = Render(d, "KAV0R.SVG");
    /* the label at the middle of the line of 5 hides it on its halo */
    std::vector<int> b = Box(im, Dark, (int)m.X(4.5), (int)m.X(5.5), (int)m.Y(2.5), (int)m.Y(1.5));
    EXPECT_GE(b[1] - b[0], 3) << "the digit 5";
}

/* --- arrows */

/* a direction of the velocity, as a unit vector */
struct Dir {
    double u, v;
};

static const Dir Dirs[] = {{1, 0}, {0, 1}, {-0.894427191, 0.447213595}, {0.447213595, -0.894427191}};

/* checks the arrow of point (x, y): centred there, it runs along the
   velocity (u, v) for L pixels, its head at the far end: 0.3 of the arrow
   long but 10 pixels at most, 0.8 of that wide */
static void CheckArrow(const Image &im, const Map &m, double x, double y, Dir d, double L)
{
    double ex = d.u, ey = -d.v, nx = -ey, ny = ex, px = m.X(x) - ex * L / 2, py = m.Y(y) - ey * L / 2;
    double hl = std::min(0.3 * L, 10.0), hw = 0.4 * hl;
    /* whether there is ink a pixels along the arrow and g across */
    auto P = [&](double a, double g) { return Near(im, px + a * ex + g * nx, py + a * ey + g * ny, Ink); };
    EXPECT_TRUE(P(0.02 * L, 0)) << "tail";
    EXPECT_TRUE(P(0.5 * L, 0)) << "shaft";
    EXPECT_TRUE(P(L - 1.5, 0)) << "tip";
    EXPECT_TRUE(P(L - 0.8 * hl, 0.6 * hw) && P(L - 0.8 * hl, -0.6 * hw)) << "head";
    EXPECT_FALSE(P(0.4 * L, std::max(hw, 3.0)) || P(0.4 * L, -std::max(hw, 3.0))) << "head at the tail";
    EXPECT_FALSE(P(-3, 0)) << "behind the tail";
    EXPECT_FALSE(P(L + 3, 0)) << "beyond the tip";
}

/* five listed points: the centre of the square 0..10 and four around it at
   (5 +- 3f, 5 +- 3f); the spacing of the arrows is their distance to the
   centre, but a tenth of the extent at most */
struct Spread {
    double f, spacing;
};

static const Spread Spreads[] = {{0.2, 0.6 * 1.4142135623730951}, {1, 1}};

TEST(PlotVectors, ArrowsRunAlongTheVelocityScaledToThePointSpacing)
{
    NEED_RENDERER();
    for (Spread sp : Spreads)
        for (Dir dv : Dirs) {
            SCOPED_TRACE(testing::Message() << sp.f << ": " << dv.u << " " << dv.v);
            Scratch d;
            Outline(d, {Rect(0, 0, 10, 10)});
            d.Write("KAVOR.QM4", VectorFile(-1, 11, -1, 11, 1));
            /* the centre point twice as fast as the four around it */
            std::string v;
            double a = 5 - 3 * sp.f, b = 5 + 3 * sp.f;
            const double pts[5][3] = {{5, 5, 2}, {a, a, 1}, {b, a, 1}, {a, b, 1}, {b, b, 1}};
            for (auto &p : pts)
                v += Num(p[0]) + " " + Num(p[1]) + " " + Num(p[2] * dv.u) + " " + Num(p[2] * dv.v) + " 0.5\r\n";
            d.Write("KAVOR.V2D", v);
            Outcome o = Plot(d, "--arrows velocity");
            ASSERT_EQ(o.rc, 0) << o.err;
            EXPECT_EQ(Pictures(o.out), std::string("KAVOR.SVG: 1 boundary, 5 arrows\n") + NoGridLine);
            Image im = Render(d, "KAVOR.SVG");
            Map m = MapOf(0, 10, 0, 10);
            double L = 0.9 * sp.spacing * m.k;
            CheckArrow(im, m, 5, 5, dv, L);
            for (int i = 1; i < 5; i++) {
                SCOPED_TRACE(i);
                CheckArrow(im, m, pts[i][0], pts[i][1], dv, L / 2);
            }
        }
}

/* the arrows of U = x (velocity rows 0, -1) and the caption that names
   them */
static const struct {
    const char *arg;
    Dir d;
    const char *caption;
} Kinds[] = {
    {"", {1, 0}, "grad U, this arrow 1"},
    {"--arrows gradient", {1, 0}, "grad U, this arrow 1"},
    {"--arrows flux", {-1, 0}, "flux -grad U, this arrow 1"},
    {"--arrows velocity", {0, -1}, "velocity (dU/dy, -dU/dx), this arrow 1"},
};

TEST(PlotVectors, ArrowsShowTheVectorAsked)
{
    NEED_PDFTOTEXT();
    for (auto &k : Kinds) {
        SCOPED_TRACE(k.arg);
        Scratch d;
        Outline(d, {Rect(0, 0, 10, 10)}, "\r\n", [](double x, double) { return x; });
        d.Write("KAVOR.QM4", VectorFile(-1, 11, -1, 11, 1));
        d.Write("KAVOR.V2D", "5 5 0 -1 5\r\n2 2 0 -1 2\r\n8 8 0 -1 8\r\n");
        Outcome o = Plot(d, std::string(k.arg) + " --format pdf");
        ASSERT_EQ(o.rc, 0) << o.err;
        /* the legend's line below the axis labels */
        Map m = MapOf(0, 10, 0, 10);
        EXPECT_EQ(Joined(TextLines(Words(d, "KAVOR.PDF"), 0, 1e9, m.Y(-0.4) + 26, 1e9)),
                  std::string("exterior boundary ") + k.caption);
        if (!PngReadable())
            continue;
        Image im = Render(d, "KAVOR.PDF");
        CheckArrow(im, m, 5, 5, k.d, 0.9 * 10 / 10 * m.k);
    }
}

/* a grid run on the rectangle 0..12 by 0..4 with spacing 0.05, 241 by 81
   points, and the velocity of the field at each; no triangles */
static void DenseGridRun(const Scratch &d, const std::function<Dir(double, double)> &f)
{
    Outline(d, {Rect(0, 0, 12, 4)});
    d.Write("KAVOR.QM4", VectorFile(-0.01, 12.01, -2.5, 6.5, 1));
    d.Write("KAV0R.QM4", ContourFile(0, 1, 12, 4));
    d.Write("KAVOR.TRI", "*TRIANGLES:  X1,Y1,S1  X2,Y2,S2  X3,Y3,S3\r\n");
    std::string v;
    for (int r = 0; r <= 80; r++)
        for (int c = 0; c <= 240; c++) {
            Dir a = f(c * 0.05, r * 0.05);
            v += Num(c * 0.05) + " " + Num(r * 0.05) + " " + Num(a.u) + " " + Num(a.v) + " 0.5\r\n";
        }
    d.Write("KAVOR.V2D", v);
}

/* the ink of the picture above its axis lies within the pixels of the
   region's extent, widened by tol pixels */
static void CheckInkInside(const Image &im, const Map &m, double x0, double x1, double y0, double y1, double tol)
{
    int out = 0, any = 0;
    double axis = m.Y(y0 - 0.04 * std::max(x1 - x0, y1 - y0));
    for (int y = 0; y < axis; y++)
        for (int x = 0; x < im.w; x++) {
            if (!Ink(im.At(x, y)))
                continue;
            any = 1;
            out += x + 0.5 < m.X(x0) - tol || x + 0.5 > m.X(x1) + tol || y + 0.5 < m.Y(y1) - tol ||
                   y + 0.5 > m.Y(y0) + tol;
        }
    EXPECT_TRUE(any);
    EXPECT_EQ(out, 0) << "ink pixels outside the extent";
}

TEST(PlotVectors, AtMostThirtyAcrossOnASubGridOfTheGrid)
{
    Scratch d;
    DenseGridRun(d, [](double, double) { return Dir{0, 1}; });
    Outcome o = Plot(d, "--arrows velocity");
    ASSERT_EQ(o.rc, 0) << o.err;
    /* every 9th column and row, centred: the columns 3, 12, .. 237 and the
       rows 4, 13, .. 76, but none within half a spacing (0.225) of the
       boundary: the 25 columns 12 to 228 and the 7 rows 13 to 67 */
    EXPECT_EQ(Pictures(o.out).substr(0, Pictures(o.out).find('\n') + 1), "KAVOR.SVG: 1 boundary, 175 arrows of 19521 velocity rows\n");
    Outcome a = Plot(d, "--all-arrows --arrows velocity");
    ASSERT_EQ(a.rc, 0) << a.err;
    EXPECT_EQ(Pictures(a.out).substr(0, Pictures(a.out).find('\n') + 1), "KAVOR.SVG: 1 boundary, 19521 arrows\n");
    NEED_RENDERER();
    Plot(d, "--arrows velocity");
    Image im = Render(d, "KAVOR.SVG");
    Map m = MapOf(0, 12, 0, 4);
    /* the shafts crossing the pixel row through the fifth row of arrows */
    double y = 40 * 0.05;
    std::vector<double> r;
    for (int x = 0, py = (int)m.Y(y), n = 0; x <= im.w; x++) {
        int ink = x < im.w && Ink(im.At(x, py));
        if (ink)
            n++;
        else if (n)
            r.push_back(x - n / 2.0), n = 0;
    }
    EXPECT_EQ(r.size(), 25u);
    for (size_t i = 0; i < r.size(); i++)
        EXPECT_NEAR(r[i], m.X((12 + 9 * i) * 0.05), 1.0) << "column " << i;
    /* the arrows are 0.9 of their spacing long, centred on their points */
    int x = (int)m.X(12 * 0.05), top = im.h, bottom = -1;
    for (int py = (int)m.Y(y + 0.225); py <= m.Y(y - 0.225); py++)
        if (Ink(im.At(x - 1, py)) || Ink(im.At(x, py)) || Ink(im.At(x + 1, py))) {
            top = std::min(top, py);
            bottom = std::max(bottom, py);
        }
    EXPECT_NEAR(bottom - top + 1, 0.9 * 0.45 * m.k, 2.0);
    EXPECT_NEAR((top + bottom + 1) / 2.0, m.Y(y), 1.5);
    CheckInkInside(im, m, 0, 12, 0, 4, 1.5);
}

TEST(PlotVectors, ArrowsStayInsideTheRegionsExtent)
{
    NEED_RENDERER();
    /* a velocity of every direction, pointing out of the region at every
       edge somewhere; the arrows at the edges are moved back in */
    for (const char *arg : {"", "--all-arrows"}) {
        SCOPED_TRACE(arg);
        Scratch d;
        DenseGridRun(d, [](double x, double y) { return Dir{std::cos(1.3 * x + 2 * y), std::sin(1.3 * x + 2 * y)}; });
        Outcome o = Plot(d, arg);
        ASSERT_EQ(o.rc, 0) << o.err;
        Image im = Render(d, "KAVOR.SVG");
        Map m = MapOf(0, 12, 0, 4);
        /* the head is at most 0.24 of the arrow wide: half of it may pass the edge
           along which an arrow runs */
        CheckInkInside(im, m, 0, 12, 0, 4, 0.12 * 0.9 * (*arg ? 0.05 : 0.45) * m.k + 1.5);
    }
}

/* a plate 26 by 13 with 338 round holes of radius 0.3 at unit spacing, U
   = x: its grid of spacing 0.1 inside, velocity rows (0, -1), and the
   number of rows */
static const double HoleR = 0.3;
static size_t PlateOfHolesRun(const Scratch &d)
{
    std::vector<Poly> b = {Rect(0, 0, 26, 13)};
    for (int i = 0; i < 26; i++)
        for (int j = 0; j < 13; j++) {
            Poly h;
            for (int k = 0; k < 16; k++)
                h.push_back({i + 0.5 + HoleR * std::cos(-2 * M_PI * k / 16), j + 0.5 + HoleR * std::sin(-2 * M_PI * k / 16)});
            b.push_back(h);
        }
    Outline(d, b, "\r\n", [](double x, double) { return x; });
    d.Write("KAVOR.QM4", VectorFile(-1, 27, -1, 14, (int)b.size()));
    d.Write("KAV0R.QM4", ContourFile(0, 26, 26, 13));
    std::string v;
    size_t n = 0;
    for (int r = 1; r < 130; r++)
        for (int c = 1; c < 260; c++) {
            double x = c * 0.1, y = r * 0.1, dx = x - std::floor(x) - 0.5, dy = y - std::floor(y) - 0.5;
            if (std::hypot(dx, dy) > HoleR + 0.01)
                v += Num(x) + " " + Num(y) + " 0 -1 " + Num(x) + "\r\n", n++;
        }
    d.Write("KAVOR.V2D", v);
    return n;
}

/* Every point of that plate lies within 0.41 of a hole, nearer than half
   the arrows' spacing of 0.94 (30 across 26 units), which drew no arrow at
   all and called the vectors zero.  The arrows now stand in the gaps
   between the holes, all over the plate, each clear of every hole by half
   its length: no arrow's ink inside a hole; the caption names the vector */
TEST(PlotVectors, ArrowsStandInTheGapsBetweenManyHoles)
{
    NEED_PDFTOTEXT();
    Scratch d;
    size_t rows = PlateOfHolesRun(d);
    Outcome o = Plot(d, "--format pdf");
    ASSERT_EQ(o.rc, 0) << o.err;
    std::string head = "KAVOR.PDF: 339 boundaries, ", p = Pictures(o.out);
    ASSERT_EQ(p.substr(0, head.size()), head) << p;
    int arrows = std::atoi(p.c_str() + head.size());
    EXPECT_EQ(p.substr(p.find(" arrows of "), p.find('\n') + 1 - p.find(" arrows of ")),
              " arrows of " + std::to_string(rows) + " velocity rows\n");
    EXPECT_GE(arrows, 100) << p;
    Map m = MapOf(0, 26, 0, 13);
    std::string legend = Joined(TextLines(Words(d, "KAVOR.PDF"), 0, 1e9, m.Y(-0.6) + 26, 1e9));
    EXPECT_NE(legend.find("grad U, this arrow 1"), std::string::npos) << legend;
    EXPECT_EQ(legend.find("zero"), std::string::npos) << legend;
    if (!OnPath("pdftoppm") || !PngReadable())
        GTEST_SKIP() << "pdftoppm or zlib missing: the picture's pixels not checked";
    Image im = Render(d, "KAVOR.PDF");
    int inHoles = 0, quarter[4] = {0, 0, 0, 0};
    for (int y = (int)m.Y(13); y < (int)m.Y(0); y++)
        for (int x = (int)m.X(0); x < (int)m.X(26); x++) {
            if (!Ink(im.At(x, y)))
                continue;
            double ux = (x + 0.5 - 64) / m.k + m.x0, uy = m.y1 - (y + 0.5 - m.top) / m.k;
            double dx = ux - std::floor(ux) - 0.5, dy = uy - std::floor(uy) - 0.5;
            inHoles += std::hypot(dx, dy) < HoleR - 1.5 / m.k;
            quarter[(ux > 13) + 2 * (uy > 6.5)]++;
        }
    EXPECT_EQ(inHoles, 0) << "arrows' pixels inside the holes";
    for (int q = 0; q < 4; q++)
        EXPECT_GT(quarter[q], 0) << "no arrow in quarter " << q;
}

/* The caption says "zero" only when every vector is: on the dense grid
   whose sub-grid takes every 9th column from the 3rd, a flow along y
   everywhere but on those columns has no arrow to draw there, and says so
   and how to draw every row; with no flow at all, all vectors are zero */
TEST(PlotVectors, TheCaptionSaysZeroOnlyWhenTheVectorsAre)
{
    NEED_PDFTOTEXT();
    const struct {
        Dir (*f)(double, double);
        const char *caption;
    } Cases[] = {
        {[](double x, double) { return (long)std::lround(x / 0.05) % 9 == 3 ? Dir{0, 0} : Dir{0, 1}; },
         "no arrow: the vectors at the arrows' points are zero (--all-arrows draws every row)"},
        {[](double, double) { return Dir{0, 0}; }, "all vectors zero"},
    };
    for (auto &c : Cases) {
        SCOPED_TRACE(c.caption);
        Scratch d;
        DenseGridRun(d, c.f);
        Outcome o = Plot(d, "--format pdf --arrows velocity");
        ASSERT_EQ(o.rc, 0) << o.err;
        EXPECT_EQ(Pictures(o.out).substr(0, Pictures(o.out).find('\n') + 1),
                  "KAVOR.PDF: 1 boundary, 0 arrows of 19521 velocity rows\n");
        Map m = MapOf(0, 12, 0, 4);
        EXPECT_EQ(Joined(TextLines(Words(d, "KAVOR.PDF"), 0, 1e9, m.Y(-0.6) + 26, 1e9)),
                  std::string("exterior boundary ") + c.caption);
    }
}

TEST(PlotVectors, ArrowsAcrossANarrowRegionAreShortenedToFit)
{
    /* the strip 0..10 by 0..0.05 with points 0.5 apart along its middle,
       flowing across it: arrows 0.45 long would stick out of the strip.
       (Its margin, 0.15 of its width, leaves no room to show that a point
       outside the extent keeps its arrow.) */
    Scratch d;
    Outline(d, {Rect(0, 0, 10, 0.05)});
    d.Write("KAVOR.QM4", VectorFile(-1, 11, -4, 4, 1));
    std::string v;
    for (int i = 1; i < 20; i++)
        v += Num(0.5 * i) + " 0.025 0 1 0.5\r\n";
    d.Write("KAVOR.V2D", v);
    Outcome o = Plot(d, "--arrows velocity");
    ASSERT_EQ(o.rc, 0) << o.err;
    EXPECT_EQ(Pictures(o.out), std::string("KAVOR.SVG: 1 boundary, 19 arrows\n") + NoGridLine);
    NEED_RENDERER();
    Image im = Render(d, "KAVOR.SVG");
    Map m = MapOf(0, 10, 0, 0.05);
    /* the arrows in the strip */
    std::vector<int> in = Box(im, Ink, 0, im.w, (int)m.Y(0.1), (int)m.Y(-0.2));
    ASSERT_GE(in[1], in[0]);
    EXPECT_GE(in[2], m.Y(0.05) - 1.5);
    EXPECT_LE(in[3], m.Y(0) + 1.5);
    EXPECT_NEAR(in[0], m.X(0.5), 3);
    EXPECT_NEAR(in[1], m.X(9.5), 3);
}

TEST(PlotVectors, AListOfPointsIsDrawnWholeUpToACap)
{
    const int counts[] = {100, 900, 5000};
    for (int n : counts) {
        SCOPED_TRACE(n);
        Scratch d;
        Outline(d, {Rect(0, 0, 10, 10)});
        d.Write("KAVOR.QM4", VectorFile(-1, 11, -1, 11, 1));
        std::string v;
        for (int i = 0; i < n; i++) /* a spiral of distinct points */
            v += Num(5 + 4.5 * i / n * std::cos(0.37 * i)) + " " + Num(5 + 4.5 * i / n * std::sin(0.37 * i)) +
                 " 1 0.5 0.5\r\n";
        d.Write("KAVOR.V2D", v);
        Outcome o = Plot(d);
        ASSERT_EQ(o.rc, 0) << o.err;
        std::string want = n <= 900 ? std::to_string(n) + " arrows\n" : "900 arrows of 5000 velocity rows\n";
        EXPECT_EQ(Pictures(o.out), "KAVOR.SVG: 1 boundary, " + want + NoGridLine);
        Outcome a = Plot(d, "--all-arrows");
        EXPECT_EQ(Pictures(a.out), "KAVOR.SVG: 1 boundary, " + std::to_string(n) + " arrows\n" + NoGridLine);
    }
}

/* --- layout: the region's extent fills the picture, with axes */

/* the grey window round the region: the box of the columns and rows
   that hold 40 pixels or more of its very grey (the text's edges hold
   fewer) */
static std::vector<int> Window(const Image &im)
{
    std::vector<int> col(im.w), row(im.h), b = {im.w, -1, im.h, -1};
    for (int y = 0; y < im.h; y++)
        for (int x = 0; x < im.w; x++)
            if (Dist(im.At(x, y), (const unsigned char *)"\xd4\xd4\xd4") <= 1)
                col[x]++, row[y]++;
    for (int x = 0; x < im.w; x++)
        if (col[x] >= 40)
            b[0] = std::min(b[0], x), b[1] = std::max(b[1], x);
    for (int y = 0; y < im.h; y++)
        if (row[y] >= 40)
            b[2] = std::min(b[2], y), b[3] = std::max(b[3], y);
    return b;
}

/* a region and the labels its axes must carry */
struct Axes {
    double x0, x1, y0, y1;
    const char *xl, *yl; /* the tick labels, left to right and bottom to top */
};

static const Axes Regions[] = {
    {0, 12, 0, 4, "0 2 4 6 8 10 12", "0 1 2 3 4"},
    {0, 10, 0, 10, "0 1 2 3 4 5 6 7 8 9 10", "0 1 2 3 4 5 6 7 8 9 10"},
    {-1, 1, -3, 3, "-1 0 1", "-3.0 -2.5 -2.0 -1.5 -1.0 -0.5 0.0 0.5 1.0 1.5 2.0 2.5 3.0"},
    {0.001, 0.004, -0.0005, 0.0005, "0.0010 0.0015 0.0020 0.0025 0.0030 0.0035 0.0040",
     "-0.0006 -0.0004 -0.0002 0.0000 0.0002 0.0004 0.0006"},
    {-3000, -1000, 500, 1500, "-3000 -2800 -2600 -2400 -2200 -2000 -1800 -1600 -1400 -1200 -1000",
     "600 800 1000 1200 1400"},
};


/* the values of blank-separated labels */
static std::vector<double> Values(const std::string &l)
{
    std::istringstream in(l);
    std::vector<double> v;
    double x;
    while (in >> x)
        v.push_back(x);
    return v;
}


TEST(PlotLayout, ThePictureFitsTheRegionAndKeepsItsAspect)
{
    NEED_RENDERER();
    for (const Axes &a : Regions) {
        SCOPED_TRACE(testing::Message() << a.x0 << " " << a.x1 << " " << a.y0 << " " << a.y1);
        Scratch d;
        double w = a.x1 - a.x0, h = a.y1 - a.y0;
        Outline(d, {Rect(a.x0, a.y0, a.x1, a.y1)});
        d.Write("KAVOR.QM4", VectorFile(a.x0 - w, a.x1 + w, a.y0 - 2 * h, a.y1 + 2 * h, 1));
        d.Write("KAV0R.QM4", ContourFile(0, 1, 1, 1));
        ASSERT_EQ(Plot(d).rc, 0);
        for (const char *pic : {"KAVOR.SVG", "KAV0R.SVG"}) {
            SCOPED_TRACE(pic);
            Image im = Render(d, pic);
            /* the grey window: the extent with 0.04 of its longer side
               all round, 800 pixels along that side */
            double mg = 0.04 * std::max(w, h);
            std::vector<int> g = Window(im);
            EXPECT_NEAR(g[1] - g[0] + 1, 800 * ((w + 2 * mg) / (std::max(w, h) + 2 * mg)), 2);
            EXPECT_NEAR(g[3] - g[2] + 1, 800 * ((h + 2 * mg) / (std::max(w, h) + 2 * mg)), 2);
            /* the white region in it (filled in the contours) has the
               region's aspect */
            std::vector<int> r = Box(im, pic[3] == '0' ? Filled : White, g[0], g[1], g[2], g[3]);
            EXPECT_NEAR((r[1] - r[0] + 1.0) / (r[3] - r[2] + 1.0), w / h, 0.02 * w / h);
            /* and the page is no more than the window, its axes and
               caption, and the key of the contours */
            EXPECT_LE(im.h, g[3] - g[2] + 100);
            EXPECT_LE(im.w, std::max(g[1] - g[0] + 100, 560) + (pic[3] == '0' ? 180 : 0));
        }
    }
}

TEST(PlotLayout, AxesTickRoundNumbersAndLabelThem)
{
    NEED_PDFTOTEXT();
    for (const Axes &a : Regions) {
        SCOPED_TRACE(testing::Message() << a.x0 << " " << a.x1 << " " << a.y0 << " " << a.y1);
        Scratch d;
        Outline(d, {Rect(a.x0, a.y0, a.x1, a.y1)});
        d.Write("KAVOR.QM4", VectorFile(a.x0 - 1, a.x1 + 1, a.y0 - 1, a.y1 + 1, 1));
        ASSERT_EQ(Plot(d, "--format pdf").rc, 0);
        Map m = MapOf(a.x0, a.x1, a.y0, a.y1);
        double mg = 0.04 * std::max(a.x1 - a.x0, a.y1 - a.y0);
        double ax = m.X(a.x0 - mg), ay = m.Y(a.y0 - mg);
        /* the labels below the x axis and left of the y axis */
        std::vector<Word> w = Words(d, "KAVOR.PDF");
        EXPECT_EQ(Joined(TextLines(w, ax, 1e9, ay + 5, ay + 22)), a.xl);
        EXPECT_EQ(Joined(TextLines(w, 0, ax - 5, 0, ay + 8), 1), a.yl);
        if (!PngReadable())
            continue;
        /* each tick mark stands out of the axis at its coordinate, with
           its label beyond it */
        Image im = Render(d, "KAVOR.PDF");
        std::vector<double> xs = Values(a.xl);
        for (double x : xs) {
            EXPECT_TRUE(Near(im, m.X(x), ay + 3, Dark)) << "tick " << x;
            EXPECT_FALSE(Near(im, m.X(x) + (m.X(xs[1]) - m.X(xs[0])) / 2, ay + 3, Dark)) << "between ticks " << x;
            std::vector<int> t = Box(im, Dark, (int)m.X(x) - 6, (int)m.X(x) + 7, (int)ay + 7, (int)ay + 22);
            EXPECT_GE(t[1], t[0]) << "label " << x;
        }
        for (double y : Values(a.yl)) {
            EXPECT_TRUE(Near(im, ax - 3, m.Y(y), Dark)) << "tick " << y;
            std::vector<int> t = Box(im, Dark, (int)ax - 30, (int)ax - 7, (int)m.Y(y) - 3, (int)m.Y(y) + 4);
            EXPECT_GE(t[1], t[0]) << "label " << y;
        }
    }
}

TEST(PlotLayout, AxesAreNamedAndTheTitleStandsAbove)
{
    Scratch d;
    double umin, umax;
    LinearRun(d, Fields[0], umin, umax);
    NEED_PDFTOTEXT();
    ASSERT_EQ(Plot(d, "--title 'Heat <&> flow' --format pdf").rc, 0);
    /* the title above the name y at the top of the y axis, and the name x
       right of the end of the x axis */
    Map m = MapOf(0, 10, 0, 4, 36);
    for (const char *pic : {"KAVOR.PDF", "KAV0R.PDF"}) {
        SCOPED_TRACE(pic);
        std::vector<Word> w = Words(d, pic);
        EXPECT_EQ(TextLines(w, 0, 1e9, 0, 36), (std::vector<std::string>{"Heat <&> flow", "y"}));
        EXPECT_EQ(Joined(TextLines(w, 54, 74, 20, 36)), "y");
        EXPECT_EQ(Joined(TextLines(w, m.X(10.4), m.X(10.4) + 20, m.Y(-0.4) - 20, m.Y(-0.4))), "x");
    }
    ASSERT_EQ(Plot(d, "--format pdf").rc, 0);
    EXPECT_EQ(TextLines(Words(d, "KAVOR.PDF"), 0, 1e9, 0, 12), std::vector<std::string>{"y"});
    NEED_RENDERER();
    /* the title moves the window down and stands above it, centred */
    ASSERT_EQ(Plot(d, "--title 'Heat flow'").rc, 0);
    Image im = Render(d, "KAVOR.SVG");
    std::vector<int> w = Window(im);
    EXPECT_EQ(w[2], 36);
    std::vector<int> t = Box(im, Dark, 0, im.w, 0, 22);
    ASSERT_GE(t[1], t[0]);
    EXPECT_NEAR((t[0] + t[1]) / 2.0, (w[0] + w[1]) / 2.0, 3);
}

/* --- formats: one drawing, three files */

/* the option of a format and the extension of its files */
static const struct {
    const char *arg, *ext;
} Formats[] = {{"", "SVG"}, {"--format svg", "SVG"}, {"--format png", "PNG"}, {"--format pdf", "PDF"}};

/* the picture of U = x in a format, under a title with letters beyond
   ASCII: its size, its white page and grey margin, its title, and the
   colours of the field next to the boundaries where U is 0 and 10, each
   that of the key's band at its end */
static void CheckPicture(const Image &im, int w, int h, int key)
{
    Map m = MapOf(0, 10, 0, 4, 36);
    /* whole pixels round the picture's size */
    EXPECT_NEAR(im.w, w, 1);
    EXPECT_NEAR(im.h, h, 1);
    ASSERT_GT(im.w, w - 2);
    EXPECT_TRUE(White(im.At(2, 2)) && White(im.At(im.w - 3, im.h - 3))) << "the page";
    EXPECT_TRUE(At(im, m, -0.2, 2, Grey) && At(im, m, 10.2, 2, Grey)) << "the margin";
    EXPECT_TRUE(At(im, m, 5, 2, key ? Filled : White)) << "the region";
    std::vector<int> t = Box(im, Dark, 0, im.w, 0, 22);
    ASSERT_GE(t[1], t[0]) << "the title";
    EXPECT_NEAR((t[0] + t[1]) / 2.0, m.X(5), 3);
    if (!key)
        return;
    /* the key's bands: U from 0 to 1 at its bottom, from 9 to 10 at its
       top (from 48 to 393.6 pixels, 28 pixels right of the window) */
    int kx = (int)m.X(10.4) + 38;
    const unsigned char *lo = im.At((int)m.X(0.1), (int)m.Y(2)), *hi = im.At((int)m.X(9.9), (int)m.Y(2));
    EXPECT_LE(Dist(lo, im.At(kx, 390)), 6);
    EXPECT_LE(Dist(hi, im.At(kx, 52)), 6);
    EXPECT_GT(Dist(lo, hi), 200);
    /* the contour line of 5 */
    EXPECT_TRUE(Near(im, m.X(5), m.Y(1), Black) && !Near(im, m.X(5.5), m.Y(1), Black));
}

/* the number of pixels of a that no pixel of b within one of the same
   place resembles (the colours within 150 in sum); a and b of one size */
static long Unlike(const Image &a, const Image &b)
{
    long n = 0;
    for (int y = 0; y < a.h; y++)
        for (int x = 0; x < a.w; x++) {
            int like = 0;
            for (int j = std::max(y - 1, 0); j <= std::min(y + 1, a.h - 1) && !like; j++)
                for (int i = std::max(x - 1, 0); i <= std::min(x + 1, a.w - 1) && !like; i++)
                    like = Dist(a.At(x, y), b.At(i, j)) <= 150;
            n += !like;
        }
    return n;
}

TEST(PlotFormats, EachFormatDrawsTheSamePictures)
{
    NEED_RENDERER();
    NEED_PDFTOTEXT();
    const std::string title = "W\u00e4rmeleitung <&> 100 \u00b0C";
    std::vector<Image> first;
    for (auto &f : Formats) {
        SCOPED_TRACE(f.arg);
        Scratch d;
        double umin, umax;
        LinearRun(d, Fields[0], umin, umax);
        Outcome o = Plot(d, std::string(f.arg) + " --labels --title '" + title + "'");
        ASSERT_EQ(o.rc, 0) << o.err;
        std::string v = std::string("KAVOR.") + f.ext, c = std::string("KAV0R.") + f.ext;
        EXPECT_EQ(Pictures(o.out), v + ": 1 boundary, 0 arrows of 55 velocity rows\n" + c + ": 80 triangles, 11 levels\n");
        std::vector<std::string> files = {c, "KAV0R.QM4", "KAVOR.CSV", "KAVOR.P2D", v, "KAVOR.QM4", "KAVOR.V2D"};
        std::sort(files.begin(), files.end());
        EXPECT_EQ(d.Files(), files);
        /* the same bytes from a second run: no date, no name of chance */
        std::string bv = d.Read(v), bc = d.Read(c);
        ASSERT_EQ(Plot(d, std::string(f.arg) + " --labels --title '" + title + "'").rc, 0);
        EXPECT_TRUE(d.Read(v) == bv && d.Read(c) == bc) << "the files changed";
        Image vi = Render(d, v), ci = Render(d, c);
        CheckPicture(vi, 888, 446, 0);
        CheckPicture(ci, 1032, 446, 1);
        if (std::string(f.ext) == "SVG") {
            /* well-formed XML, its size in pixels */
            Outcome x = Shell(d, "/usr/bin/python3 -c 'import sys, xml.dom.minidom as m; e = "
                                 "m.parse(sys.argv[1]).documentElement; print(e.tagName, e.getAttribute(\"width\"), "
                                 "e.getAttribute(\"height\"))' " + c);
            EXPECT_EQ(x.out, "svg " + std::to_string(ci.w) + "px " + std::to_string(ci.h) + "px\n") << x.err;
        }
        if (std::string(f.ext) == "PDF") {
            /* one page of that size in points, the title, no date; the
               text in the font the system gives for sans-serif */
            Outcome i = Shell(d, "pdfinfo " + c), n = Shell(d, "pdffonts " + c);
            EXPECT_NE(i.out.find("Pages:           1\n"), std::string::npos) << i.out;
            EXPECT_NE(i.out.find("Page size:       " + std::to_string(ci.w) + " x " + std::to_string(ci.h) + " pts\n"),
                      std::string::npos)
                << i.out;
            EXPECT_NE(i.out.find("Title:           " + title + "\n"), std::string::npos) << i.out;
            EXPECT_EQ(i.out.find("CreationDate"), std::string::npos) << i.out;
            EXPECT_EQ(TextLines(Words(d, v), 0, 1e9, 0, 24), std::vector<std::string>{title});
            std::istringstream in(n.out.substr(n.out.find("\n---") + 1));
            std::string l, rest;
            int fonts = 0;
            std::getline(in, l);
            for (; in >> l && std::getline(in, rest); fonts++)
                std::printf("[ font ] %s\n", l.substr(l.find('+') + 1).c_str());
            EXPECT_GE(fonts, 2) << "upright and italic:\n" << n.out;
        }
        /* the picture of each format is that of the first, up to the
           edges that each renderer smooths or moves by a pixel its own way
           (some 0.5% of the pixels with pdftoppm, which draws thin lines
           a pixel wide) */
        if (first.empty())
            first = {vi, ci};
        for (int k = 0; k < 2; k++) {
            const Image &a = k ? ci : vi, &b = first[k];
            ASSERT_TRUE(a.w == b.w && a.h == b.h);
            EXPECT_LT(Unlike(a, b), a.w * a.h / 100) << (k ? c : v);
        }
    }
}

TEST(PlotFormats, AFileThatCannotBeCreatedOrWrittenEndsTheRun)
{
    for (auto &f : Formats) {
        SCOPED_TRACE(f.arg);
        std::string v = std::string("KAVOR.") + f.ext, c = std::string("KAV0R.") + f.ext;
        Scratch d;
        double umin, umax;
        LinearRun(d, Fields[0], umin, umax);
        ASSERT_EQ(mkdir(d.Path(v).c_str(), 0755), 0);
        Outcome o = Plot(d, f.arg);
        EXPECT_EQ(o.rc, 1);
        EXPECT_EQ(o.err, "kavor-plot: can't create " + v + ": Is a directory\n");
        ASSERT_EQ(rmdir(d.Path(v).c_str()), 0);
        ASSERT_EQ(symlink("/dev/full", d.Path(c).c_str()), 0);
        o = Plot(d, f.arg);
        EXPECT_EQ(o.rc, 1);
        EXPECT_EQ(o.err, "kavor-plot: error writing " + c + "\n");
    }
}

/* the names in the run's directory that begin with a dot: temporary files
   left */
static std::vector<std::string> Hidden(const Scratch &d)
{
    std::vector<std::string> h;
    Outcome o = Shell(d, "ls -A");
    std::istringstream in(o.out);
    for (std::string n; std::getline(in, n);)
        if (n[0] == '.' && n != ".stdout" && n != ".stderr")
            h.push_back(n);
    return h;
}

TEST(PlotFormats, AFullDiskLeavesThePreviousFilesAndNoOther)
{
    for (auto &f : Formats) {
        SCOPED_TRACE(f.arg);
        std::string ext = f.ext, v = "KAVOR." + ext, c = "KAV0R." + ext;
        Scratch d;
        /* U = x / 10 on the grid of 101 by 41 points: a VTK file larger than
           the pictures */
        Field u = [](double x, double) { return x / 10; };
        Outline(d, {Rect(0, 0, 100, 40)}, "\r\n", u);
        d.Write("KAVOR.QM4", VectorFile(-1, 101, -1, 41, 1));
        d.Write("KAV0R.QM4", ContourFile(0, 10, 100, 40));
        d.Write("KAVOR.V2D", GridRows(101, 41, u));
        std::string args = std::string(f.arg) + " --vtk";
        ASSERT_EQ(Plot(d, args).rc, 0);
        std::string old[3] = {d.Read(v), d.Read(c), d.Read("KAVOR.VTK")};
        size_t pic = std::max(old[0].size(), old[1].size());
        ASSERT_GT(old[2].size(), pic + 1024);
        /* a file size limit that the first picture passes, then one that
           both pictures pass but not the VTK file; kavor-plot ignores the
           signal of the limit itself, so that the write fails and says so */
        struct Limit {
            size_t bytes;
            std::string err;
        } limits[] = {{std::min(old[0].size(), old[1].size()) / 2, "kavor-plot: error writing " + v + "\n"},
                      {pic + 512, "kavor-plot: error writing KAVOR.VTK\n"}};
        for (const Limit &l : limits) {
            d.Write(v, "old");
            d.Write(c, "old");
            d.Write("KAVOR.VTK", "old");
            Outcome o = Shell(d, "ulimit -f " + std::to_string(l.bytes / 512) + "; " +
                                     Quote(KAVOR_PLOT_EXE) + " " + args);
            EXPECT_EQ(o.rc, 1);
            EXPECT_EQ(o.err, l.err);
            int vtk = l.err.find("VTK") != std::string::npos;
            EXPECT_EQ(d.Read(v), vtk ? old[0] : "old");
            EXPECT_EQ(d.Read(c), vtk ? old[1] : "old");
            EXPECT_EQ(d.Read("KAVOR.VTK"), "old");
            EXPECT_EQ(Hidden(d), std::vector<std::string>{});
        }
    }
}

/* --- outlines */

/* a square region with two holes, and a grid of U = x over all of it */
static void HolesRun(const Scratch &d)
{
    Outline(d, {Rect(0, 0, 10, 10), Rect(4, 4, 6, 6, 1), Rect(7, 1, 8, 2, 1)}, "\r\n", [](double x, double) { return x; });
    d.Write("KAVOR.QM4", VectorFile(-1, 11, -1, 11, 3));
    d.Write("KAV0R.QM4", ContourFile(0, 10, 10, 10));
    d.Write("KAVOR.V2D", GridRows(11, 11, [](double x, double) { return x; }));
}

/* the outlines: black round the region, red round the holes; the region
   white or filled, the holes and the outside grey */
static void CheckOutlines(const Image &im, const Map &m, Test inside)
{
    EXPECT_TRUE(At(im, m, 2, 2, inside) && At(im, m, 9.3, 9.3, inside) && At(im, m, 5, 2.5, inside));
    EXPECT_TRUE(At(im, m, 5, 5, Grey) && At(im, m, 7.5, 1.5, Grey)) << "hole";
    EXPECT_TRUE(At(im, m, -0.2, 5, Grey) && At(im, m, 10.2, 5, Grey) && At(im, m, 5, 10.2, Grey)) << "outside";
    const double ext[4][2] = {{0, 5}, {10, 5}, {5, 0}, {5, 10}};
    for (auto &p : ext) {
        EXPECT_TRUE(Near(im, m.X(p[0]), m.Y(p[1]), Black)) << p[0] << " " << p[1];
        EXPECT_FALSE(Near(im, m.X(p[0]), m.Y(p[1]), Red)) << p[0] << " " << p[1];
    }
    const double hol[4][2] = {{4, 5}, {6, 5.5}, {4.5, 4}, {7.3, 1}};
    for (auto &p : hol) {
        EXPECT_TRUE(Near(im, m.X(p[0]), m.Y(p[1]), Red)) << p[0] << " " << p[1];
        EXPECT_FALSE(Near(im, m.X(p[0]), m.Y(p[1]), Black)) << p[0] << " " << p[1];
    }
}


TEST(PlotOutlines, EncloseTheRegionWithTheHolesToldApart)
{
    NEED_RENDERER();
    Scratch d;
    HolesRun(d);
    Outcome o = Plot(d);
    ASSERT_EQ(o.rc, 0) << o.err;
    EXPECT_EQ(Pictures(o.out), "KAVOR.SVG: 3 boundaries, 0 arrows of 121 velocity rows\nKAV0R.SVG: 190 triangles, 11 levels\n");
    Map m = MapOf(0, 10, 0, 10);
    {
        SCOPED_TRACE("vectors");
        CheckOutlines(Render(d, "KAVOR.SVG"), m, White);
    }
    {
        SCOPED_TRACE("contours: the fill stays out of the holes");
        CheckOutlines(Render(d, "KAV0R.SVG"), m, Filled);
    }
}

/* --- the VTK file, read by the VTK library */

/* reads KAVOR.VTK with VTK's legacy reader and prints what it finds; the
   points x y of the arguments are looked up in turn */
static const char *ReadVtk = R"(import math, sys
from vtkmodules.vtkIOLegacy import vtkUnstructuredGridReader
r = vtkUnstructuredGridReader()
r.SetFileName("KAVOR.VTK")
r.Update()
g = r.GetOutput()
U = g.GetPointData().GetArray("U")
V = g.GetPointData().GetVectors()
W = g.GetPointData().GetArray("velocity")
b = g.GetCellData().GetArray("boundary")
t = [g.GetCellType(i) for i in range(g.GetNumberOfCells())]
print("points", g.GetNumberOfPoints(), "triangles", t.count(5), "vertices", t.count(1), "polylines", t.count(4),
      "scalars", g.GetPointData().GetScalars().GetName(), "vectors", V.GetName())
print("U", repr(U.GetRange()[0]), repr(U.GetRange()[1]), "unknown", sum(math.isnan(U.GetValue(i)) for i in range(U.GetNumberOfTuples())))
for i in range(g.GetNumberOfCells()):
    if t[i] == 4:
        print("boundary", int(b.GetValue(i)), g.GetCell(i).GetNumberOfPoints())
a = [float(s) for s in sys.argv[1:]]
for x, y in zip(a[0::2], a[1::2]):
    for i in range(g.GetNumberOfPoints()):
        p = g.GetPoint(i)
        if p[0] == x and p[1] == y:
            print(V.GetName(), repr(U.GetValue(i)), repr(V.GetTuple3(i)[0]), repr(V.GetTuple3(i)[1]), repr(V.GetTuple3(i)[2]))
            print(W.GetName(), repr(W.GetTuple3(i)[0]), repr(W.GetTuple3(i)[1]), repr(W.GetTuple3(i)[2]))
)";

static bool HaveVtk()
{
    return std::system("/usr/bin/python3 -c 'import vtkmodules.vtkIOLegacy' >/dev/null 2>&1") == 0;
}

/* the rows of numbers of a run file, from line first on */
static std::vector<std::vector<double>> Table(const Scratch &d, const std::string &name, int first = 1)
{
    std::istringstream in(d.Read(name));
    std::vector<std::vector<double>> r;
    std::string l;
    for (int n = 1; std::getline(in, l); n++) {
        if (n < first)
            continue;
        std::istringstream w(l);
        std::vector<double> v;
        double x;
        while (w >> x)
            v.push_back(x);
        r.push_back(v);
    }
    return r;
}

/* the rows of the full-precision results table: point, boundary, x, y,
   U, dU/dN, dU/dT */
static std::vector<std::vector<double>> Csv(const Scratch &d)
{
    std::vector<std::vector<double>> r;
    std::istringstream in(d.Read("KAVOR.CSV"));
    std::string l;
    std::getline(in, l);
    while (std::getline(in, l)) {
        std::vector<double> v;
        std::istringstream w(l);
        std::string f;
        for (int k = 0; k < 7 && std::getline(w, f, ','); k++)
            v.push_back(std::strtod(f.c_str(), nullptr));
        r.push_back(v);
    }
    return r;
}

TEST(PlotVtk, TheVtkLibraryReadsTheChannelRun)
{
    Scratch d;
    ASSERT_EQ(Shell(d, Quote(KAVOR_EXE) + " " + Quote(KAVOR_EXAMPLES "/channel.dat")).rc, 0);
    Outcome o = Plot(d, "--vtk");
    ASSERT_EQ(o.rc, 0) << o.err;
    std::vector<std::vector<double>> v = Table(d, "KAVOR.V2D"), b = Table(d, "KAVOR.P2D"), res = Csv(d);
    /* every triangle corner is a grid point of the velocity file or a
       boundary node, and no grid point is a boundary node: the outline's
       first point of each boundary repeats its last */
    size_t nt = std::stoul(o.out.substr(o.out.find("KAV0R.SVG: ") + 11));
    size_t np = v.size() + b.size() - 2, nc = nt + v.size() + 2;
    EXPECT_EQ(o.out.substr(o.out.rfind("KAVOR.VTK")),
              "KAVOR.VTK: " + std::to_string(np) + " points, " + std::to_string(nc) + " cells\n");
    if (!HaveVtk())
        GTEST_SKIP() << "the VTK library for /usr/bin/python3 is not installed (Debian package python3-vtk9)";
    d.Write("read.py", ReadVtk);
    /* a velocity row, and the input's points 40 at (1, 0) on the exterior
       boundary, which kavor turned round, and 41 at (4, 4) on the hole, both
       with dU/dN given and U computed */
    const std::vector<double> &r = v[7];
    Outcome p = Shell(d, "/usr/bin/python3 read.py " + Num(r[0]) + " " + Num(r[1]) + " 1 0 4 4");
    ASSERT_EQ(p.rc, 0) << p.err;
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (const std::vector<double> &a : v)
        lo = std::min(lo, a[4]), hi = std::max(hi, a[4]);
    for (const std::vector<double> &a : res)
        lo = std::min(lo, a[4]), hi = std::max(hi, a[4]);
    long n0 = std::count_if(b.begin(), b.end(), [](const std::vector<double> &a) { return a[2] == 0; });
    std::istringstream in(p.out);
    std::vector<std::string> L;
    for (std::string l; std::getline(in, l);)
        L.push_back(l);
    ASSERT_EQ(L.size(), 10u) << p.out;
    /* U the active scalars, grad U the active vectors */
    EXPECT_EQ(L[0], "points " + std::to_string(np) + " triangles " + std::to_string(nt) + " vertices " +
                        std::to_string(v.size()) + " polylines 2 scalars U vectors grad U");
    double ulo, uhi;
    long unknown;
    std::string w;
    std::istringstream(L[1]) >> w >> ulo >> uhi >> w >> unknown;
    EXPECT_EQ(ulo, lo);
    EXPECT_EQ(uhi, hi);
    EXPECT_EQ(unknown, 0) << "the boundary points have the U of KAVOR.CSV";
    EXPECT_EQ(L[2], "boundary 0 " + std::to_string(n0));
    EXPECT_EQ(L[3], "boundary 1 " + std::to_string(b.size() - n0));
    /* the active vectors grad U = (dU/dx, dU/dy) of the row, and the
       velocity (dU/dy, -dU/dx) */
    double U, gx, gy, gz;
    std::istringstream(L[4]) >> w >> w >> U >> gx >> gy >> gz;
    EXPECT_EQ(L[4].substr(0, 7), "grad U ");
    EXPECT_EQ(U, r[4]);
    EXPECT_EQ(gx, -r[3]);
    EXPECT_EQ(gy, r[2]);
    EXPECT_EQ(gz, 0);
    double u, vv, z;
    std::istringstream(L[5]) >> w >> u >> vv >> z;
    EXPECT_EQ(w, "velocity");
    EXPECT_EQ(u, r[2]);
    EXPECT_EQ(vv, r[3]);
    EXPECT_EQ(z, 0);
    ASSERT_EQ(res.size(), 52u);
    ASSERT_TRUE(res[39][2] == 1 && res[39][3] == 0 && res[40][2] == 4 && res[40][3] == 4);
    /* U of the table in full, no vectors */
    for (int i = 0; i < 2; i++) {
        std::istringstream a(L[6 + 2 * i]);
        std::string Us, grad;
        a >> w >> w >> Us >> std::ws;
        std::getline(a, grad);
        EXPECT_EQ(std::strtod(Us.c_str(), nullptr), res[39 + i][4]) << L[6 + 2 * i];
        EXPECT_EQ(grad, "nan nan nan") << L[6 + 2 * i];
        EXPECT_EQ(L[7 + 2 * i], "velocity nan nan nan");
    }
}

/* KAVOR.VTU read by meshio and by VTK's XML reader: what each finds, the
   points' coordinates and data in one line each as the same hash, then
   the data at the points asked (x y pairs) */
static const char *ReadVtu = R"(import hashlib, sys
import numpy as np
import meshio
from vtkmodules.vtkIOXML import vtkXMLUnstructuredGridReader
from vtkmodules.util.numpy_support import vtk_to_numpy
m = meshio.read("KAVOR.VTU")
kinds = {c.type: len(c.data) for c in m.cells}
print("meshio points", len(m.points), "triangle", kinds.get("triangle", 0), "vertex", kinds.get("vertex", 0),
      "line", kinds.get("line", 0), "arrays", " ".join(sorted(m.point_data)), "cells", " ".join(sorted(m.cell_data)))
lines = [c for c in m.cells if c.type == "line"][0].data
where = [i for i, c in enumerate(m.cells) if c.type == "line"][0]
bnd = m.cell_data["boundary"][where]
print("meshio lines", " ".join("%d-%d:%d" % (a, b, k) for (a, b), k in zip(lines[:3], bnd[:3])),
      "boundaries", " ".join(str(int((bnd == k).sum())) for k in range(int(bnd.max()) + 1)))
r = vtkXMLUnstructuredGridReader()
r.SetFileName("KAVOR.VTU")
r.Update()
g = r.GetOutput()
t = [g.GetCellType(i) for i in range(g.GetNumberOfCells())]
print("vtk points", g.GetNumberOfPoints(), "triangle", t.count(5), "vertex", t.count(1), "line", t.count(3),
      "scalars", g.GetPointData().GetScalars().GetName(), "vectors", g.GetPointData().GetVectors().GetName())
def digest(*a):
    h = hashlib.sha1()
    for x in a:
        h.update(np.ascontiguousarray(x, dtype=float).tobytes())
    return h.hexdigest()
P = vtk_to_numpy(g.GetPoints().GetData())
arr = lambda n: vtk_to_numpy(g.GetPointData().GetArray(n))
print("same", digest(m.points, m.point_data["U"].ravel(), m.point_data["grad U"], m.point_data["velocity"]) ==
      digest(P, arr("U"), arr("grad U"), arr("velocity")))
a = [float(x) for x in sys.argv[1:]]
for k in range(0, len(a), 2):
    i = int(np.argmin((m.points[:, 0] - a[k]) ** 2 + (m.points[:, 1] - a[k + 1]) ** 2))
    print("at", repr(float(m.point_data["U"][i][0])), " ".join(repr(float(v)) for v in m.point_data["grad U"][i]),
          " ".join(repr(float(v)) for v in m.point_data["velocity"][i]))
)";

static bool HaveMeshio()
{
    return std::system("/usr/bin/python3 -c 'import meshio, vtkmodules.vtkIOXML' >/dev/null 2>&1") == 0;
}

/* The XML file of the channel run: meshio (which refuses the legacy file's
   polylines) and VTK's reader find the same grid, the triangles, a vertex
   a velocity row and a line cell an element, each line with its
   boundary's index, and the same coordinates and data; a velocity row's
   U, grad U and velocity are the row's, a boundary node's U the table's */
TEST(PlotVtk, MeshioAndVtkReadTheVtu)
{
    Scratch d;
    ASSERT_EQ(Shell(d, Quote(KAVOR_EXE) + " " + Quote(KAVOR_EXAMPLES "/channel.dat")).rc, 0);
    Outcome o = Plot(d, "--vtk --vtu");
    ASSERT_EQ(o.rc, 0) << o.err;
    std::vector<std::vector<double>> v = Table(d, "KAVOR.V2D"), b = Table(d, "KAVOR.P2D"), res = Csv(d);
    size_t nt = std::stoul(o.out.substr(o.out.find("KAV0R.SVG: ") + 11));
    /* the outline repeats each boundary's first point: 52 nodes, 52 lines */
    size_t np = v.size() + b.size() - 2, nl = b.size() - 2;
    EXPECT_EQ(o.out.substr(o.out.rfind("KAVOR.VTU")),
              "KAVOR.VTU: " + std::to_string(np) + " points, " + std::to_string(nt + v.size() + nl) + " cells\n");
    if (!HaveMeshio())
        GTEST_SKIP() << "meshio or VTK for /usr/bin/python3 is not installed (Debian packages python3-meshio, "
                        "python3-vtk9)";
    d.Write("read.py", ReadVtu);
    const std::vector<double> &r = v[7];
    Outcome p = Shell(d, "/usr/bin/python3 read.py " + Num(r[0]) + " " + Num(r[1]) + " 4 4");
    ASSERT_EQ(p.rc, 0) << p.err;
    std::istringstream in(p.out);
    std::vector<std::string> L;
    for (std::string l; std::getline(in, l);)
        L.push_back(l);
    ASSERT_EQ(L.size(), 6u) << p.out;
    std::string counts = " points " + std::to_string(np) + " triangle " + std::to_string(nt) + " vertex " +
                         std::to_string(v.size()) + " line " + std::to_string(nl);
    EXPECT_EQ(L[0], "meshio" + counts + " arrays U grad U velocity cells boundary");
    long n0 = std::count_if(b.begin(), b.end(), [](const std::vector<double> &a) { return a[2] == 0; }) - 1;
    EXPECT_EQ(L[1].substr(L[1].find(" boundaries ")), " boundaries " + std::to_string(n0) + " " +
                                                         std::to_string(nl - n0));
    EXPECT_EQ(L[2], "vtk" + counts + " scalars U vectors grad U");
    EXPECT_EQ(L[3], "same True");
    /* the row: U, grad U = (-(-dU/dx), dU/dy, 0), the velocity as it is */
    double U, gx, gy, gz, u, w, z;
    std::string at;
    std::istringstream(L[4]) >> at >> U >> gx >> gy >> gz >> u >> w >> z;
    EXPECT_EQ(U, r[4]);
    EXPECT_EQ(gx, -r[3]);
    EXPECT_EQ(gy, r[2]);
    EXPECT_EQ(gz, 0);
    EXPECT_EQ(u, r[2]);
    EXPECT_EQ(w, r[3]);
    EXPECT_EQ(z, 0);
    /* the hole's corner (4, 4): the table's U in full, no vectors */
    ASSERT_TRUE(res[40][2] == 4 && res[40][3] == 4);
    std::istringstream h(L[5]);
    std::string Us;
    h >> at >> Us;
    EXPECT_EQ(std::strtod(Us.c_str(), nullptr), res[40][4]);
    EXPECT_EQ(L[5].substr(L[5].find(' ', 3)), " nan nan nan nan nan nan");
}

/* the table matched to hand-made outlines: the exterior boundary in the
   outline's order, the hole in the reverse order, as kavor lists a
   boundary it turned round, and a boundary written without its closing
   point; the U of the table reach the VTK file in full */
TEST(PlotVtk, BoundaryPointsTakeTheirUFromTheTable)
{
    Scratch d;
    std::vector<Poly> b = {{{0, 0}, {10, 0}, {10, 10}, {1.1250000004, 10}, {0, 2.3449999996}}, Rect(4, 4, 6, 6, 1)};
    Poly far = {{1000.1, 1000.1}, {1000.3, 1000.1}, {1000.3, 1000.3}, {1000.1, 1000.3}};
    std::vector<Res> r = NodeRows(b, [](double x, double y) { return x + 2 * y + 1.0 / 3; });
    std::reverse(r.begin() + 5, r.end());
    std::string outline = OutlineFile(b);
    for (int k = 0; k < 4; k++) {
        r.push_back(Res{2, far[k].first, far[k].second, k + 0.1, 0});
        outline += Num(far[k].first) + " " + Num(far[k].second) + " 2\r\n";
    }
    d.Write("KAVOR.P2D", outline);
    d.Write("KAVOR.QM4", VectorFile(-1, 1001, -1, 1001, 3));
    d.Write("KAVOR.CSV", TableFile(r));
    Outcome o = Plot(d, "--vtk");
    ASSERT_EQ(o.rc, 0) << o.err;
    EXPECT_EQ(Pictures(o.out), "KAVOR.SVG: 3 boundaries, no velocity file KAVOR.V2D\n" + std::string(NoGridLine) +
                                   "KAVOR.VTK: 13 points, 3 cells\n");
    if (!HaveVtk())
        GTEST_SKIP() << "the VTK library for /usr/bin/python3 is not installed (Debian package python3-vtk9)";
    d.Write("read.py", ReadVtk);
    Outcome p = Shell(d, "/usr/bin/python3 read.py 10 0 1.125 10 0 2.345 4 6 6 4 1000.1 1000.1 1000.3 1000.3");
    ASSERT_EQ(p.rc, 0) << p.err;
    const double U[] = {10 + 1.0 / 3,  1.1250000004 + 20 + 1.0 / 3, 2 * 2.3449999996 + 1.0 / 3, 16 + 1.0 / 3,
                        14 + 1.0 / 3, 0.1, 2.1};
    std::istringstream in(p.out.substr(p.out.find("\ngrad U") + 1));
    for (double u : U) {
        std::string a, b, Us;
        std::getline(in, a), std::getline(in, b);
        std::istringstream(a) >> Us >> Us >> Us;
        EXPECT_EQ(std::strtod(Us.c_str(), nullptr), u) << a;
        EXPECT_EQ(a.substr(a.size() - 12), " nan nan nan") << a;
        EXPECT_EQ(b, "velocity nan nan nan");
    }
}

/* --- net flux per boundary */

TEST(PlotFlux, TheIntegralOfLinearDUdNAlongEveryBoundary)
{
    /* the rectangle 0..2 by 0..1 with dU/dN 1, 3, 0, 0 at its nodes (2, 0),
       (2, 1), (0, 1), (0, 0): elements carry 2, 3, 0 and 1; a triangle hole
       with dU/dN -0.5 all round */
    Scratch d;
    std::vector<Poly> b = {Rect(0, 0, 2, 1), {{0.5, 0.25}, {0.5, 0.75}, {1.5, 0.25}}};
    std::vector<Res> r = NodeRows(b, [](double x, double) { return x; });
    const double dN[] = {1, 3, 0, 0, -0.5, -0.5, -0.5};
    for (int k = 0; k < 7; k++)
        r[k].dN = dN[k];
    d.Write("KAVOR.P2D", OutlineFile(b));
    d.Write("KAVOR.CSV", TableFile(r));
    d.Write("KAVOR.QM4", VectorFile(-1, 3, -1, 2, 2));
    Outcome o = Plot(d);
    ASSERT_EQ(o.rc, 0) << o.err;
    double h = 1.5 + 1.1180339887498949; /* 0.5 + 1 + the hypotenuse */
    EXPECT_EQ(o.out.substr(0, o.out.find("KAVOR.SVG")),
              "boundary 0: length 6, net flux 6, U from 0 to 2\n"
              "boundary 1: length " + Format("%.9G", h) + ", net flux " + Format("%.9G", -0.5 * h) +
                  ", U from 0.5 to 1.5\n");
}

TEST(PlotFlux, TheAnnulusCarriesTwoPiAcrossEachCircle)
{
    /* U = ln r between r = 1 and 2: dU/dN = 0.5 on the outer circle, -1 on
       the inner one, 2 pi through each, nothing in sum */
    Scratch d;
    ASSERT_EQ(Shell(d, Quote(KAVOR_EXE) + " " + Quote(KAVOR_EXAMPLES "/annulus.dat")).rc, 0);
    Outcome o = Plot(d);
    ASSERT_EQ(o.rc, 0) << o.err;
    std::istringstream in(o.out);
    double L[2], F[2], lo[2], hi[2];
    for (int b = 0; b < 2; b++) {
        std::string l;
        std::getline(in, l);
        ASSERT_EQ(std::sscanf(l.c_str(), "boundary %*d: length %lf, net flux %lf, U from %lf to %lf", &L[b], &F[b], &lo[b],
                              &hi[b]),
                  4)
            << l;
        EXPECT_EQ(l.substr(0, 11), "boundary " + std::to_string(b) + ":");
    }
    const double pi = 3.14159265358979324;
    /* the polygons of 64 and 32 sides */
    EXPECT_NEAR(L[0], 2 * 64 * 2 * std::sin(pi / 64), 1e-7);
    EXPECT_NEAR(L[1], 2 * 32 * std::sin(pi / 32), 1e-7);
    EXPECT_NEAR(F[0], 2 * pi, 2e-3 * 2 * pi);
    EXPECT_NEAR(F[1], -2 * pi, 2e-3 * 2 * pi);
    EXPECT_NEAR(F[0] + F[1], 0, 1e-3 * 2 * pi);
    EXPECT_NEAR(lo[0], std::log(2.0), 1e-8);
    EXPECT_NEAR(hi[0], std::log(2.0), 1e-8);
    EXPECT_EQ(lo[1], 0);
    EXPECT_EQ(hi[1], 0);
}

TEST(PlotRuns, FilesOlderThanTheResultsTableGiveAWarning)
{
    Scratch d;
    ASSERT_EQ(Shell(d, Quote(KAVOR_EXE) + " " + Quote(KAVOR_EXAMPLES "/channel.dat")).rc, 0);
    Outcome o = Plot(d);
    EXPECT_EQ(o.err, "");
    ASSERT_EQ(Shell(d, "touch -d '2020-01-01' KAVOR.V2D KAV0R.QM4 KAVOR.TRI").rc, 0);
    o = Plot(d);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.err, "kavor-plot: warning: KAVOR.V2D is older than KAVOR.OUT, left by an earlier run?\n"
                     "kavor-plot: warning: KAV0R.QM4 is older than KAVOR.OUT, left by an earlier run?\n"
                     "kavor-plot: warning: KAVOR.TRI is older than KAVOR.OUT, left by an earlier run?\n");
    EXPECT_TRUE(d.Exists("KAV0R.SVG"));
}

/* a run that fails while it writes leaves none of its later files and
   none of the earlier run's: kavor-plot finds no KAVOR.QM4 and says that
   the run did not complete, drawing nothing */
TEST(PlotRuns, ARunThatDidNotCompleteIsSaidSo)
{
    Scratch d;
    std::string run = Quote(KAVOR_EXE) + " " + Quote(KAVOR_EXAMPLES "/channel.dat");
    ASSERT_EQ(Shell(d, run).rc, 0);
    ASSERT_EQ(Plot(d).rc, 0);
    /* the velocity file cannot be created: the run ends there */
    ASSERT_EQ(unlink(d.Path("KAVOR.V2D").c_str()), 0);
    ASSERT_EQ(mkdir(d.Path("KAVOR.V2D").c_str(), 0755), 0);
    ASSERT_EQ(Shell(d, run).rc, 1);
    EXPECT_FALSE(d.Exists("KAVOR.QM4") || d.Exists("KAV0R.QM4") || d.Exists("KAVOR.TRI"));
    unlink(d.Path("KAVOR.SVG").c_str());
    unlink(d.Path("KAV0R.SVG").c_str());
    Outcome o = Plot(d);
    EXPECT_EQ(o.rc, 1);
    EXPECT_EQ(o.err, "kavor-plot: no KAVOR.QM4 beside KAVOR.OUT: the run in . did not complete\n");
    EXPECT_FALSE(d.Exists("KAVOR.SVG") || d.Exists("KAV0R.SVG"));
}

TEST(PlotRuns, VelocityRowsOfAnotherRunGiveAWarning)
{
    /* the channel's rows in the annulus's run, and the annulus's own rows
       with one moved into its hole and one out of it */
    Scratch d, other;
    ASSERT_EQ(Shell(other, Quote(KAVOR_EXE) + " " + Quote(KAVOR_EXAMPLES "/channel.dat")).rc, 0);
    ASSERT_EQ(Shell(d, Quote(KAVOR_EXE) + " " + Quote(KAVOR_EXAMPLES "/annulus.dat")).rc, 0);
    Outcome o = Plot(d);
    ASSERT_EQ(o.rc, 0);
    EXPECT_EQ(o.err, "");
    std::string own = d.Read("KAVOR.V2D");
    d.Write("KAVOR.V2D", other.Read("KAVOR.V2D"));
    o = Plot(d);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.err.rfind("kavor-plot: warning: ", 0), 0u) << o.err;
    EXPECT_NE(o.err.find(" rows of KAVOR.V2D lie outside the region of KAVOR.P2D, where no run of kavor evaluates U "
                         "(a file of another run?), the first on line "),
              std::string::npos)
        << o.err;
    std::vector<double> e = ExtentOfRun(d);
    std::string rows = "0 0 1 0 1\r\n" + Num(e[1] * 1.001) + " 0 1 0 1\r\n";
    d.Write("KAVOR.V2D", own + rows);
    o = Plot(d);
    EXPECT_EQ(o.rc, 0);
    size_t n = std::count(own.begin(), own.end(), '\n');
    EXPECT_EQ(o.err, "kavor-plot: warning: 2 of the " + std::to_string(n + 2) +
                         " rows of KAVOR.V2D lie outside the region of KAVOR.P2D, where no run of kavor evaluates U (a "
                         "file of another run?), the first on line " + std::to_string(n + 1) + " at (0, 0)\n");
}

TEST(PlotRuns, AFluxBeyondTheDoublesIsSaidSoNotPrintedAsNan)
{
    Scratch d;
    std::vector<Poly> b = {Rect(0, 0, 4, 4)};
    std::vector<Res> r = NodeRows(b, [](double, double) { return 1.0; });
    for (size_t i = 0; i < r.size(); i++)
        r[i].dN = i < 2 ? 1.7e308 : -1.7e308; /* the sum of infinities of both signs */
    d.Write("KAVOR.P2D", OutlineFile(b));
    d.Write("KAVOR.CSV", TableFile(r));
    d.Write("KAVOR.QM4", VectorFile(-1, 5, -1, 5, 1));
    Outcome o = Plot(d);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.out.substr(0, o.out.find('\n') + 1), "boundary 0: length 16, net flux beyond 1.8E+308, U from 1 to 1\n");
}

/* --- the region's own triangles */

/* kavor's input: the plate 0..12 by 0..8, U = 0 on the left and 1 on the
   right, insulated above and below, with six insulated round holes of
   radius 0.8 (16 points each) at (2 + 4i, 2 + 4j) */
static std::string Plate()
{
    std::string s = "plate with six holes\n" + std::to_string(40 + 6 * 16) + " -2000\n";
    for (int k = 0; k < 40; k++) {
        int side = k / 10;
        double t = k % 10;
        double x = side == 0 ? 1.2 * t : side == 1 ? 12 : side == 2 ? 12 - 1.2 * t : 0;
        double y = side == 0 ? 0 : side == 1 ? 0.8 * t : side == 2 ? 8 : 8 - 0.8 * t;
        int type = side == 1 || (side == 2 && t == 0) ? 0 : side == 3 ? 0 : 1;
        double u = side == 1 || (side == 2 && t == 0) ? 1 : side == 3 || (side == 0 && t == 0) ? 0 : 0;
        if (side == 0 && t == 0)
            type = 0;
        s += Num(x) + " " + Num(y) + " " + std::to_string(k == 39 ? type + 3 : type) + " " + Num(u) + "\n";
    }
    for (int h = 0; h < 6; h++)
        for (int k = 0; k < 16; k++) {
            double a = 2 * 3.14159265358979324 * k / 16;
            s += Num(2 + 4 * (h % 3) + 0.8 * std::cos(a)) + " " + Num(2 + 4 * (h / 3) + 0.8 * std::sin(a)) +
                 (k == 15 ? " 4 0\n" : " 1 0\n");
        }
    return s;
}

/* the triangles of KAVOR.VTK: their number, their area, how many have
   their centroid outside the region (the rectangle less the 16-gons of
   the plate), and the range of U at their corners; the same of KAVOR.TRI */
static const char *Cover = R"(import math
from vtkmodules.vtkIOLegacy import vtkUnstructuredGridReader
holes = [[(2 + 4 * (h % 3) + 0.8 * math.cos(2 * math.pi * k / 16), 2 + 4 * (h // 3) + 0.8 * math.sin(2 * math.pi * k / 16))
          for k in range(16)] for h in range(6)]
def inside(x, y, p):
    c = False
    for i in range(len(p)):
        (a, b), (e, f) = p[i - 1], p[i]
        if (b > y) != (f > y) and x < a + (y - b) * (e - a) / (f - b):
            c = not c
    return c
def report(name, tris):
    area, out, lo, hi = 0.0, 0, math.inf, -math.inf
    for t in tris:
        (x1, y1, u1), (x2, y2, u2), (x3, y3, u3) = t
        area += abs((x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1)) / 2
        cx, cy = (x1 + x2 + x3) / 3, (y1 + y2 + y3) / 3
        if not (0 < cx < 12 and 0 < cy < 8) or any(inside(cx, cy, h) for h in holes):
            out += 1
        lo, hi = min(lo, u1, u2, u3), max(hi, u1, u2, u3)
    print(name, len(tris), repr(area), out, repr(lo), repr(hi))
r = vtkUnstructuredGridReader()
r.SetFileName("KAVOR.VTK")
r.Update()
g = r.GetOutput()
U = g.GetPointData().GetArray("U")
tris = []
for i in range(g.GetNumberOfCells()):
    if g.GetCellType(i) == 5:
        ids = g.GetCell(i).GetPointIds()
        tris.append([g.GetPoint(ids.GetId(k))[:2] + (U.GetValue(ids.GetId(k)),) for k in range(3)])
report("vtk", tris)
rows = [[float(v) for v in l.split()] for l in open("KAVOR.TRI").read().splitlines()[1:]]
report("tri", [[tuple(a[3 * k:3 * k + 3]) for k in range(3)] for a in rows])
)";

TEST(PlotTriangles, CoverThePlateWithHolesAndNothingOutside)
{
    Scratch d;
    Outcome k = d.KavorOn(Plate());
    ASSERT_EQ(k.rc, 0) << k.err;
    Outcome o = Plot(d, "--vtk --format pdf");
    ASSERT_EQ(o.rc, 0) << o.err;
    if (!HaveVtk())
        GTEST_SKIP() << "the VTK library for /usr/bin/python3 is not installed (Debian package python3-vtk9)";
    d.Write("cover.py", Cover);
    Outcome p = Shell(d, "/usr/bin/python3 cover.py");
    ASSERT_EQ(p.rc, 0) << p.err;
    std::istringstream in(p.out);
    std::string w;
    long n, out, n0, out0;
    double area, lo, hi, area0, lo0, hi0;
    in >> w >> n >> area >> out >> lo >> hi >> w >> n0 >> area0 >> out0 >> lo0 >> hi0;
    const double pi = 3.14159265358979324, region = 96 - 6 * 8 * 0.64 * std::sin(2 * pi / 16);
    std::printf("[ coverage ] region %.6f: own triangles %ld cover %.9f, KAVOR.TRI's %ld cover %.6f\n", region, n,
                area / region, n0, area0 / region);
    EXPECT_GE(area / region, 0.999);
    EXPECT_LE(area / region, 1 + 1e-8); /* the holes' points have nine digits */
    EXPECT_EQ(out, 0);
    /* the triangles reach the boundary's values, 0 and 1 given, and the
       key spans them */
    EXPECT_LE(lo, 0);
    EXPECT_GE(hi, 1);
    EXPECT_NE(o.out.find("KAV0R.PDF: " + std::to_string(n) + " triangles"), std::string::npos);
    NEED_PDFTOTEXT();
    std::string values, ends;
    KeyTexts(Words(d, "KAV0R.PDF"), MapOf(0, 12, 0, 8).X(12.48), values, ends);
    /* (the ends within 0.001, the last digit of the levels 0.1 to 1, of
       the levels 0 and 1 are written as those) */
    ASSERT_LT(hi - 1, 0.001);
    ASSERT_GT(lo, -0.001);
    EXPECT_EQ(ends, "max 1 min 0");
}

/* --- arrows scaled robustly, windows, long regions, the key's ends */

/* whether a pixel is of an arrow cut to length: orange */
static int Cut(const unsigned char *p)
{
    return p[0] > 170 && p[0] - p[2] > 80 && p[1] < p[0] - 50;
}

/* forty listed points 1 apart, x 1.5 to 8.5 and y 3 to 7, flowing along
   x at speed 1, but the one at (4.5, 5) at 20 as by a singular point */
static void SingularRun(const Scratch &d)
{
    Outline(d, {Rect(0, 0, 10, 10)});
    d.Write("KAVOR.QM4", VectorFile(-1, 11, -1, 11, 1));
    std::string v;
    for (int r = 0; r < 5; r++)
        for (int c = 0; c < 8; c++)
            v += Num(1.5 + c) + " " + Num(3 + r) + " " + (c == 3 && r == 2 ? "20" : "1") + " 0 0.5\r\n";
    d.Write("KAVOR.V2D", v);
}

TEST(PlotVectors, TheFewLongestArrowsAreCutToLengthAndShown)
{
    NEED_RENDERER();
    /* by default 1.5 times the 95th percentile of the speeds, 1, fills 0.9
       of the spacing, not the fastest; with --arrow-scale 0.3 a speed of 1
       is 0.3 units long.  The fast arrow is cut to 0.9 of the spacing
       either way, in orange, and the key names it; its arrow shows a round
       speed at the scale */
    const struct {
        const char *arg;
        double L; /* units of an arrow of speed 1 */
        const char *key;
    } Cases[] = {{"", 0.6, "velocity (dU/dy, -dU/dx), this arrow 1; 1 cut to length, up to 20"},
                 {"--arrow-scale 0.3", 0.3, "velocity (dU/dy, -dU/dx), this arrow 2; 1 cut to length, up to 20"}};
    for (auto &c : Cases) {
        SCOPED_TRACE(c.arg);
        Scratch d;
        SingularRun(d);
        Outcome o = Plot(d, std::string("--arrows velocity --format png ") + c.arg);
        ASSERT_EQ(o.rc, 0) << o.err;
        EXPECT_EQ(Pictures(o.out), std::string("KAVOR.PNG: 1 boundary, 40 arrows\n") +
                                       "KAV0R.PNG: not written, no contour command file KAV0R.QM4 (no grid in this run)\n");
        Image im = Render(d, "KAVOR.PNG");
        Map m = MapOf(0, 10, 0, 10);
        CheckArrow(im, m, 7.5, 4, Dir{1, 0}, c.L * m.k);
        CheckArrow(im, m, 2.5, 6, Dir{1, 0}, c.L * m.k);
        /* the fast one: orange from 0.45 before its point to 0.45 after */
        std::vector<int> b = Box(im, Cut, 0, im.w, 0, (int)m.Y(0));
        EXPECT_NEAR(b[0], m.X(4.05), 2);
        EXPECT_NEAR(b[1], m.X(4.95), 3);
        EXPECT_NEAR((b[2] + b[3]) / 2.0, m.Y(5), 1.5);
        EXPECT_FALSE(Ink(im.At((int)m.X(4.5), (int)m.Y(5)))) << "the cut arrow drawn in blue";
        if (!OnPath("pdftotext"))
            continue;
        ASSERT_EQ(Plot(d, std::string("--arrows velocity --format pdf ") + c.arg).rc, 0);
        EXPECT_EQ(Joined(TextLines(Words(d, "KAVOR.PDF"), 0, 1e9, m.Y(-0.4) + 26, 1e9)),
                  std::string("exterior boundary ") + c.key);
    }
    /* a scale that is no number above 0 */
    for (const char *a : {"0", "-1", "x", "1e200"}) {
        Scratch d;
        Outcome o = Plot(d, std::string("--arrow-scale ") + a);
        EXPECT_EQ(o.rc, 1);
        EXPECT_EQ(o.err.substr(0, o.err.find('\n')), std::string("kavor-plot: --arrow-scale takes a number above 0, not '") + a + "'");
    }
}

TEST(PlotLayout, AWindowShowsItsPartAtFullSizeWithItsOwnArrowsAndLevels)
{
    /* U = x on 0..10 by 0..4, its grid of unit spacing with grad U; the
       window 2..6 by 1..3 is 800 by 400 pixels, without margin, and holds
       15 of the 55 rows; its levels go from 2 to 6 by 0.5 */
    Scratch d;
    double umin, umax;
    LinearRun(d, Fields[0], umin, umax);
    std::string rows;
    for (int r = 0; r < 5; r++)
        for (int c = 0; c < 11; c++)
            rows += std::to_string(c) + " " + std::to_string(r) + " 0 -1 " + std::to_string(c) + "\r\n";
    d.Write("KAVOR.V2D", rows);
    Outcome o = Plot(d, "--window 2:6:1:3 --format png");
    ASSERT_EQ(o.rc, 0) << o.err;
    EXPECT_EQ(Pictures(o.out), "KAVOR.PNG: 1 boundary, 15 arrows of 55 velocity rows\n"
                               "KAV0R.PNG: 80 triangles, 9 levels\n");
    NEED_RENDERER();
    Image v = Render(d, "KAVOR.PNG"), c = Render(d, "KAV0R.PNG");
    /* the window with the axes, the key (140 pixels) and the legend */
    EXPECT_EQ(c.w, 64 + 800 + 28 + 140);
    EXPECT_EQ(c.h, 12 + 400 + 26 + 28);
    EXPECT_EQ(v.h, 12 + 400 + 26 + 28);
    Map m{2, 3, 200, 12};
    /* the lines of 2.5 to 4 where U = x says (over the dark bands), none
       of 3.25; the bands of the window's ends far apart in colour */
    for (double x : {2.5, 3.0, 3.5, 4.0})
        EXPECT_TRUE(Near(c, m.X(x), m.Y(2), Black)) << x;
    EXPECT_FALSE(Near(c, m.X(3.25), m.Y(2), Black));
    EXPECT_GT(Dist(c.At((int)m.X(2.2), (int)m.Y(2)), c.At((int)m.X(5.8), (int)m.Y(2))), 200);
    /* the arrows 0.9 of their spacing long, which is a tenth of the
       window's longer side at most, 0.4 */
    CheckArrow(v, m, 4, 2, Dir{1, 0}, 0.9 * 0.4 * m.k);
    /* the window's edges: no grey margin */
    EXPECT_TRUE(White(v.At((int)m.X(2) + 2, (int)m.Y(1.5))) && White(v.At((int)m.X(6) - 2, (int)m.Y(1.5))));
    for (const char *a : {"1:1:0:2", "0:1:2", "0:1:2:x", "0:1:2:3:4", "0:1:3:2"}) {
        Outcome f = Plot(d, std::string("--window ") + a);
        EXPECT_EQ(f.rc, 1);
        EXPECT_EQ(f.err.substr(0, f.err.find('\n')),
                  std::string("kavor-plot: --window takes X0:X1:Y0:Y1 with X0 < X1 and Y0 < Y1, not '") + a + "'");
    }
}

TEST(PlotLayout, ALongLowRegionHasItsKeyBelowIt)
{
    /* 120 by 10 with U = x / 12: the window 123 by 13 (a margin of 0.15 of
       the shorter side) spans 1200 pixels, 126.8 high; the key lies below
       the axis labels, 64 pixels, then the legend */
    Scratch d;
    Field u = [](double x, double) { return x / 12; };
    Outline(d, {Rect(0, 0, 120, 10)}, "\r\n", u);
    d.Write("KAVOR.QM4", VectorFile(-10, 130, -10, 20, 1));
    d.Write("KAV0R.QM4", ContourFile(0, 10, 120, 10));
    std::string v;
    for (int r = 0; r <= 10; r++)
        for (int c = 0; c <= 120; c++)
            v += Num(c) + " " + Num(r) + " 0 -0.0833333333 " + Num(u(c, r)) + "\r\n";
    d.Write("KAVOR.V2D", v);
    ASSERT_EQ(Plot(d, "--format pdf").rc, 0);
    NEED_RENDERER();
    Image c = Render(d, "KAV0R.PDF");
    Map m = MapOf(0, 120, 0, 10);
    EXPECT_NEAR(m.k, 1200 / 123.0, 1e-12);
    EXPECT_NEAR(c.w, 64 + 1200 + 24, 1);
    EXPECT_NEAR(c.h, 12 + 1200 * 13 / 123.0 + 26 + 64 + 28, 1);
    /* the key's bands below: U = 0 at its left end, 10 at 600 pixels on */
    double y = m.Y(-1.5) + 26 + 4 + 8;
    EXPECT_LE(Dist(c.At((int)m.X(0.5), (int)m.Y(5)), c.At(64 + 3, (int)y)), 12);
    EXPECT_LE(Dist(c.At((int)m.X(119.5), (int)m.Y(5)), c.At(64 + 597, (int)y)), 12);
    NEED_PDFTOTEXT();
    std::vector<std::string> l = TextLines(Words(d, "KAV0R.PDF"), 0, 1e9, m.Y(-1.5) + 26, 1e9);
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0], "0 1 2 3 4 5 6 7 8 9 10");
    EXPECT_EQ(l[1], "min 0 max 10");
    EXPECT_EQ(l[2], "exterior boundary contours of U every 1");
}

TEST(PlotContours, TheKeysEndsStandApartAndRoundToALevelTheyMiss)
{
    NEED_PDFTOTEXT();
    /* U = a x + c on 0..10 by 0..4: the levels 0 to 10 (1 to 10 with c >
       0), max and min above and below the values 10 and 0; an end less
       than 0.01, the last digit of the levels, from one is written as that
       level.  With U = 9.99 + x/1000 the levels 9.99 to 10 step by
       0.001, and their precision is half of that: the end 10 is the level
       10, not 9.99; 9.9906 is the level 9.991, 10.0006 none */
    const struct {
        double a, c;
        const char *ends;
    } Cases[] = {{1, 0, "max 10 min 0"},
                 {1, -2.7e-10, "max 10 min 0"},
                 {1, 0.0099, "max 10 min 0.0099"},
                 {1, 0.0101, "max 10.0101 min 0.0101"},
                 {0.001, 9.99, "max 10 min 9.99"},
                 {0.001, 9.9906, "max 10.0006 min 9.991"}};
    for (auto &k : Cases) {
        SCOPED_TRACE(k.c);
        Scratch d;
        double umin, umax;
        Linear f{"U = a x + c", k.a, 0, k.c, "\r\n", 1, 11};
        LinearRun(d, f, umin, umax);
        ASSERT_EQ(Plot(d, "--format pdf").rc, 0);
        Map m = MapOf(0, 10, 0, 4);
        std::vector<Word> w = Words(d, "KAV0R.PDF");
        std::string values, ends;
        KeyTexts(w, m.X(10.4), values, ends);
        EXPECT_EQ(ends, k.ends);
        /* every text of the key 9 pixels at least from the next: none
           overlaps another */
        std::vector<double> y;
        for (const Word &a : w)
            if (a.x > m.X(10.4) + 20 && a.t != "max" && a.t != "min")
                y.push_back(a.y);
        std::sort(y.begin(), y.end());
        for (size_t i = 1; i < y.size(); i++)
            EXPECT_GE(y[i] - y[i - 1], 9) << i;
    }
}

/* --- the groups of the input file, the field's table, the pictures' names */

/* the pentagon (0,0), (3,0), (10,0), (10,4), (0,4) with U = x + y; its
   nodes in the table from (3, 0) on, dU/dN 1, 2, 4, -1 and 0.5 */
static void PentagonRun(const Scratch &d)
{
    std::vector<Poly> b = {{{0, 0}, {3, 0}, {10, 0}, {10, 4}, {0, 4}}};
    std::vector<Res> r = NodeRows(b, [](double x, double y) { return x + y; });
    const double dN[] = {1, 2, 4, -1, 0.5};
    for (int k = 0; k < 5; k++)
        r[k].dN = dN[k];
    d.Write("KAVOR.P2D", OutlineFile(b));
    d.Write("KAVOR.CSV", TableFile(r));
    d.Write("KAVOR.QM4", VectorFile(-1, 11, -1, 5, 1));
}

/* its input file, the group lines among the others */
static const char *PentagonInput = "* a pentagon, a group of five nodes\r\n"
                                   "* group of lines below\r\n"
                                   "pentagon\r\n"
                                   "5 0\r\n"
                                   "* group \"bottom\": points 1 to 2\r\n"
                                   "* group \"sides\": points 3 to 3\r\n"
                                   "* exterior boundary\r\n"
                                   "3 0 0 3\r\n"
                                   "\r\n"
                                   "10,0, 0 10\r\n"
                                   "10 4 1 4\r\n"
                                   "* group \"top\": points 4 to 4\r\n"
                                   "0 4 1 -1\r\n"
                                   "0 0 3 0\r\n"
                                   "* group \"sides\": points 5 to 5\r\n";

TEST(PlotFlux, EachGroupOfTheInputFileOverItsElements)
{
    /* each node's group has the element that ends there: bottom (0,0)-(3,0)
       and (3,0)-(10,0), 3 * 1.5 / 2 + 7 * 3 / 2; sides (10,0)-(10,4) and
       (0,4)-(0,0), 4 * 6 / 2 + 4 * -0.5 / 2; top 10 * 3 / 2.  U at the
       elements' ends */
    Scratch d;
    PentagonRun(d);
    d.Write("in.dat", PentagonInput);
    Outcome o = Plot(d, "--input in.dat");
    ASSERT_EQ(o.rc, 0) << o.err;
    EXPECT_EQ(o.out.substr(0, o.out.find("KAVOR.SVG")), "boundary 0: length 28, net flux 38.75, U from 0 to 14\n"
                                                        "group \"bottom\": length 10, net flux 12.75, U from 0 to 10\n"
                                                        "group \"sides\": length 8, net flux 11, U from 0 to 14\n"
                                                        "group \"top\": length 10, net flux 15, U from 4 to 14\n");
    /* the input file where the command is given, the run in its directory */
    ASSERT_EQ(Shell(d, "mkdir run && mv KAVOR.* run/").rc, 0);
    Outcome r = Plot(d, "--input in.dat run");
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, o.out);
    std::string in = PentagonInput;
    const struct {
        const char *from, *to, *err;
    } Bad[] = {
        {"10,0, 0 10", "10,0.5, 0 10", "kavor-plot: in.dat line 10: x y do not fit KAVOR.CSV line 3 (files of different runs?)\n"},
        {"5 0\r\n", "6 0\r\n", "kavor-plot: in.dat line 4: 6 boundary points, but KAVOR.CSV has 5 (files of different runs?)\n"},
        {"points 4 to 4", "points 4 to 6", "kavor-plot: in.dat line 12: points 4 to 6 are not on one boundary of the 5 points\n"},
        {"points 4 to 4", "points 4 to 3", "kavor-plot: in.dat line 12: expected * group \"NAME\": points A to B\n"},
        {"points 4 to 4", "points 4-4", "kavor-plot: in.dat line 12: expected * group \"NAME\": points A to B\n"},
        {"0 0 3 0\r\n", "", "kavor-plot: in.dat: 4 of its boundary points read, the file ends\n"},
    };
    for (auto &b : Bad) {
        SCOPED_TRACE(b.to);
        Scratch e;
        PentagonRun(e);
        std::string s = in;
        s.replace(s.find(b.from), std::strlen(b.from), b.to);
        e.Write("in.dat", s);
        Outcome f = Plot(e, "--input in.dat");
        EXPECT_EQ(f.rc, 1);
        EXPECT_EQ(f.err, b.err);
        EXPECT_FALSE(e.Exists("KAVOR.SVG"));
    }
}

TEST(PlotRuns, TheFieldsTableAndThePicturesNames)
{
    /* the rows x y dU/dy -dU/dx U as x,y,U,dU/dx,dU/dy, each number with
       the digits of the velocity file, the exponents of three digits */
    Scratch d;
    double umin, umax;
    LinearRun(d, Fields[0], umin, umax);
    d.Write("KAVOR.V2D", "1 2 0.5 -0.25 3\r\n1.5 2 1E-005 0 0.123456789\r\n-2.5E+020 3 0 1 -7\r\n");
    Outcome o = Plot(d, "--csv -o fig --format png");
    ASSERT_EQ(o.rc, 0) << o.err;
    EXPECT_EQ(d.Read("KAVORV2D.CSV"), "x,y,U,dU/dx,dU/dy\r\n1,2,3,0.25,0.5\r\n1.5,2,0.123456789,0,1E-005\r\n"
                                      "-2.5E+020,3,-7,-1,0\r\n");
    std::string p = Pictures(o.out);
    EXPECT_EQ(p.substr(0, p.find(':')), "fig-vectors.PNG");
    EXPECT_NE(p.find("\nfig-contours.PNG: "), std::string::npos);
    EXPECT_EQ(p.substr(p.rfind("KAVORV2D")), "KAVORV2D.CSV: 3 rows\n");
    EXPECT_TRUE(d.Exists("fig-vectors.PNG") && d.Exists("fig-contours.PNG"));
    EXPECT_FALSE(d.Exists("KAVOR.PNG") || d.Exists("KAV0R.PNG") || d.Exists("KAVORV2D.CSV.tmp"));
    /* without velocity rows no table */
    Scratch e;
    Outline(e, {Rect(0, 0, 1, 1)});
    e.Write("KAVOR.QM4", VectorFile(-1, 2, -1, 2, 1));
    o = Plot(e, "--csv");
    ASSERT_EQ(o.rc, 0) << o.err;
    EXPECT_EQ(o.out.substr(o.out.rfind("KAVORV2D")), "KAVORV2D.CSV: not written, no velocity file KAVOR.V2D\n");
    EXPECT_FALSE(e.Exists("KAVORV2D.CSV"));
}

/* --- runs of kavor */

TEST(PlotRuns, ChannelExample)
{
    Scratch d;
    ASSERT_EQ(Shell(d, Quote(KAVOR_EXE) + " " + Quote(KAVOR_EXAMPLES "/channel.dat")).rc, 0);
    Outcome o = Plot(d);
    ASSERT_EQ(o.rc, 0) << o.err;
    std::string v = d.Read("KAVOR.V2D");
    long nv = std::count(v.begin(), v.end(), '\n');
    /* the rows of the grid but those within half their spacing of a
       boundary */
    std::string head = "KAVOR.SVG: 2 boundaries, 448 arrows of " + std::to_string(nv) + " velocity rows\nKAV0R.SVG: ",
                tail = " triangles, 11 levels\n", p = Pictures(o.out);
    EXPECT_EQ(p.substr(0, head.size()), head);
    EXPECT_EQ(p.substr(p.size() - tail.size()), tail);
    EXPECT_EQ(o.err, "");
    NEED_RENDERER();
    Map m = MapOfRun(d);
    Image vi = Render(d, "KAVOR.SVG"), ci = Render(d, "KAV0R.SVG");
    EXPECT_TRUE(At(vi, m, 5, 5, Grey) && At(ci, m, 5, 5, Grey)) << "the obstacle";
    EXPECT_TRUE(At(vi, m, 8.1, 8.1, White)) << "the region";
    EXPECT_TRUE(At(ci, m, 2, 5, Filled) && At(ci, m, 8, 5, Filled)) << "the fill";
    EXPECT_GT(Dist(ci.At((int)m.X(2), (int)m.Y(5)), ci.At((int)m.X(8), (int)m.Y(5))), 100) << "low and high U";
}

/* kavor's input: the rectangle 0..20 by 0..10, U = 0 on the left and 1 on
   the right, four square holes, a grid of about 400 points */
static std::string ManyHoles()
{
    std::string s = "four holes\n76 -400\n";
    for (int x = 0; x < 20; x++)
        s += std::to_string(x) + " 0 " + (x ? "1 0\n" : "0 0\n");
    for (int y = 0; y < 10; y++)
        s += "20 " + std::to_string(y) + " 0 1\n";
    for (int x = 20; x > 0; x--)
        s += std::to_string(x) + " 10 " + (x == 20 ? "0 1\n" : "1 0\n");
    for (int y = 10; y > 0; y--)
        s += "0 " + std::to_string(y) + (y > 1 ? " 0 0\n" : " 3 0\n");
    for (int c = 4; c <= 16; c += 4) {
        std::string a = std::to_string(c - 0.5), b = std::to_string(c + 0.5);
        s += a + " 4.5 1 0\n" + a + " 5.5 1 0\n" + b + " 5.5 1 0\n" + b + " 4.5 4 0\n";
    }
    return s;
}

TEST(PlotRuns, ManyHoles)
{
    Scratch d;
    Outcome k = d.KavorOn(ManyHoles());
    ASSERT_EQ(k.rc, 0) << k.err;
    Outcome o = Plot(d);
    ASSERT_EQ(o.rc, 0) << o.err;
    EXPECT_EQ(Pictures(o.out).substr(0, 25), "KAVOR.SVG: 5 boundaries, ");
    NEED_RENDERER();
    Map m = MapOfRun(d);
    Image vi = Render(d, "KAVOR.SVG"), ci = Render(d, "KAV0R.SVG");
    for (int c = 4; c <= 16; c += 4) {
        /* arrows may reach into a hole, the fill may not */
        EXPECT_TRUE(At(ci, m, c, 5, Grey)) << "hole at " << c;
        EXPECT_TRUE(Near(vi, m.X(c - 0.5), m.Y(5), Red)) << "hole at " << c;
    }
}

/* a run of kavor whose files lack something */
struct Degenerate {
    const char *what;
    const char *input;
    const char *out;
    int contours;    /* whether KAV0R.SVG is written */
    const char *vtk; /* the VTK file: "points, triangles vertices polylines" */
};

static const Degenerate Lacking[] = {
    {"no internal points: no velocity file", "square\n4 0\n0 0 0 0\n1 0 1 0\n1 1 0 1\n0 1 4 0\n",
     "KAVOR.SVG: 1 boundary, no velocity file KAVOR.V2D\n", 0, "4 points, 0 0 1"},
    {"listed points, one outside", "square\n4 2\n0 0 0 0\n1 0 1 0\n1 1 0 1\n0 1 4 0\n0.5 0.4\n5 5\n",
     "KAVOR.SVG: 1 boundary, 1 arrow\n", 0, "5 points, 0 1 1"},
    {"a grid with no point inside: the boundary nodes alone are triangulated",
     "square\n4 -1\n0 0 0 0\n1 0 1 0\n1 1 0 1\n0 1 4 0\n",
     "KAVOR.SVG: 1 boundary, 0 arrows\nKAV0R.SVG: 2 triangles, 11 levels\n", 1, "4 points, 2 0 1"},
};

TEST(PlotRuns, WithoutVelocityRowsGridOrTriangles)
{
    for (const Degenerate &c : Lacking) {
        SCOPED_TRACE(c.what);
        Scratch d;
        ASSERT_EQ(d.KavorOn(c.input).rc, 0);
        Outcome o = Plot(d, "--vtk");
        ASSERT_EQ(o.rc, 0) << o.err;
        /* the VTK file: points, triangles, vertices and polylines */
        std::istringstream in(c.vtk);
        std::string np, nc, nt, nv, nl;
        in >> np >> nc >> nt >> nv >> nl;
        int cells = std::stoi(nt) + std::stoi(nv) + std::stoi(nl);
        EXPECT_EQ(Pictures(o.out), std::string(c.out) + (c.contours ? "" : NoGridLine) + "KAVOR.VTK: " + np + " " + nc + " " +
                             std::to_string(cells) + (cells == 1 ? " cell\n" : " cells\n"));
        EXPECT_EQ(o.err, "");
        if (HaveVtk()) {
            d.Write("read.py", ReadVtk);
            Outcome p = Shell(d, "/usr/bin/python3 read.py 0 0");
            EXPECT_EQ(p.out.substr(0, p.out.find('\n')),
                      "points " + np + " triangles " + nt + " vertices " + nv + " polylines " + nl +
                          " scalars U vectors grad U");
        }
        EXPECT_TRUE(d.Exists("KAVOR.SVG"));
        EXPECT_EQ(d.Exists("KAV0R.SVG"), c.contours != 0);
        if (!OnPath("rsvg-convert") || !PngReadable())
            continue;
        Map m = MapOfRun(d);
        EXPECT_TRUE(At(Render(d, "KAVOR.SVG"), m, 0.5, 0.7, White));
        if (c.contours) {
            EXPECT_TRUE(At(Render(d, "KAV0R.SVG"), m, 0.5, 0.7, Filled));
        }
    }
    if (!OnPath("rsvg-convert"))
        GTEST_SKIP() << "rsvg-convert is not installed: pictures not rendered";
}

TEST(PlotRuns, ConstantPotentialFillsOneColour)
{
    Scratch d;
    Outline(d, {Rect(0, 0, 4, 4)}, "\r\n", [](double, double) { return 5.0; });
    d.Write("KAVOR.QM4", VectorFile(-1, 5, -1, 5, 1));
    d.Write("KAV0R.QM4", Join({"QM4", "!PLOT", "EQUAL", "NOAXES", "NOLEGEND", "COLOR", "5 5 0", "NOTITLE", "X", "0 4",
                               "Y", "0 4", "KAVOR.TRI", "!END"},
                              "\r\n"));
    d.Write("KAVOR.V2D", GridRows(5, 5, [](double, double) { return 5; }));
    Outcome o = Plot(d);
    ASSERT_EQ(o.rc, 0) << o.err;
    EXPECT_EQ(Pictures(o.out), "KAVOR.SVG: 1 boundary, 0 arrows of 25 velocity rows\nKAV0R.SVG: 32 triangles, U constant\n");
    NEED_RENDERER();
    Image im = Render(d, "KAV0R.SVG");
    Map m = MapOf(0, 4, 0, 4);
    const unsigned char *a = im.At((int)m.X(0.5), (int)m.Y(0.5)), *b = im.At((int)m.X(3.5), (int)m.Y(2.5));
    EXPECT_TRUE(Filled(a));
    EXPECT_LE(Dist(a, b), 3);
}

/* kavor-plot bounded in time and memory: a run that no longer ends, or
   that eats the memory, fails */
static Outcome Bounded(const Scratch &d, const std::string &args)
{
#ifdef KAVOR_SANITIZE
    const char *limit = "";
#else
    const char *limit = "ulimit -v 2000000; ";
#endif
    return Shell(d, limit + std::string("timeout 120 ") + Quote(KAVOR_PLOT_EXE) + " " + args);
}

/* a square at U = c with an insulated node, as kavor gives it: at c =
   -17.1 that node's U is an ulp off c */
static void InsulatedNodeRun(const Scratch &d, const std::string &c)
{
    std::string in = "square at " + c + "\n8 -400\n0 0 0 C\n0.5 0 0 C\n1 0 0 C\n1 0.5 1 0\n1 1 0 C\n0.5 1 0 C\n"
                     "0 1 0 C\n0 0.5 3 C\n";
    for (size_t i; (i = in.find('C')) != std::string::npos;)
        in.replace(i, 1, c);
    d.Write("in.dat", in);
    ASSERT_EQ(Shell(d, Quote(KAVOR_EXE) + " in.dat").rc, 0);
}

/* a hand-made run over the square 0..4 (with the hole 1.5..2.5 when hole
   is set), U = u on the grid's rows and at the nodes but the table's
   second row, whose U is v */
static void FlatRun(const Scratch &d, double u, double v, int hole)
{
    std::vector<Poly> b = {Rect(0, 0, 4, 4)};
    if (hole)
        b.push_back(Rect(1.5, 1.5, 2.5, 2.5, 1));
    d.Write("KAVOR.P2D", OutlineFile(b));
    std::vector<Res> r = NodeRows(b, [&](double, double) { return u; });
    r[1].U = v;
    d.Write("KAVOR.CSV", TableFile(r));
    d.Write("KAVOR.QM4", VectorFile(-1, 5, -1, 5, (int)b.size()));
    d.Write("KAV0R.QM4", ContourFile(u, u, 4, 4));
    std::string rows;
    for (int y = 0; y <= 4; y++)
        for (int x = 0; x <= 4; x++)
            if (!hole || x != 2 || y != 2)
                rows += Num(x) + " " + Num(y) + " 0 0 " + Num(u) + "\r\n";
    d.Write("KAVOR.V2D", rows);
}

TEST(PlotRuns, FlatFieldsAreOneColourAndSaySo)
{
    const double u = 100, ulp = std::nextafter(100.0, 200.0) - 100;
    struct Case {
        const char *name;
        std::function<void(const Scratch &)> make;
        const char *said; /* "constant" or "nearly constant" */
    } cases[] = {
        {"kavor's insulated node an ulp off", [](const Scratch &d) { InsulatedNodeRun(d, "-17.1"); }, "nearly constant"},
        {"a node three ulps off", [&](const Scratch &d) { FlatRun(d, u, u + 3 * ulp, 0); }, "nearly constant"},
        {"a hole's node an ulp off", [&](const Scratch &d) { FlatRun(d, u, u - ulp, 1); }, "nearly constant"},
        {"a range of denormal width", [](const Scratch &d) { FlatRun(d, 0, 1e-310, 0); }, "nearly constant"},
        {"a billionth of U", [](const Scratch &d) { FlatRun(d, 1e6, 1e6 + 1e-4, 1); }, "nearly constant"},
        {"exactly constant", [](const Scratch &d) { FlatRun(d, -3.25, -3.25, 1); }, "constant"},
    };
    const char *opts[] = {"", "--levels 50", "--levels 1000 --labels", "--lines", "--levels -20:0.5:300"};
    for (const Case &c : cases)
        for (const char *a : opts) {
            SCOPED_TRACE(std::string(c.name) + " " + a);
            Scratch d;
            c.make(d);
            Outcome o = Bounded(d, std::string(a) + " --format pdf");
            ASSERT_EQ(o.rc, 0) << o.err;
            EXPECT_EQ(o.err, "");
            std::string line = Pictures(o.out);
            line = line.substr(line.find("KAV0R.PDF: "));
            EXPECT_EQ(line.substr(line.find(", ")), ", U " + std::string(c.said) + "\n");
            if (!OnPath("pdftoppm") || !OnPath("pdftotext") || !PngReadable())
                continue;
            /* one colour all over the region, the key's */
            Image im = Render(d, "KAV0R.PDF");
            std::vector<double> e = ExtentOfRun(d);
            Map m = MapOf(e[0], e[1], e[2], e[3]);
            double w = e[1] - e[0];
            auto at = [&](double fx, double fy) { return im.At((int)m.X(e[0] + fx * w), (int)m.Y(e[2] + fy * w)); };
            const unsigned char *first = at(0.05, 0.05);
            EXPECT_TRUE(Filled(first));
            int unlike = 0;
            for (int j = 1; j < 20; j++)
                for (int i = 1; i < 20; i++)
                    if (!(i > 6 && i < 14 && j > 6 && j < 14)) /* the hole's place */
                        unlike += Dist(first, at(0.05 * i, 0.05 * j)) > 3;
            EXPECT_EQ(unlike, 0);
            EXPECT_LE(Dist(first, im.At((int)m.X(e[1] + 0.04 * w) + 38, im.h / 2)), 6) << "the key's colour";
            std::string words;
            for (const Word &x : Words(d, "KAV0R.PDF"))
                words += x.t + " ";
            EXPECT_NE(words.find(std::string(c.said == std::string("constant") ? "U constant" : "U nearly constant") +
                                 " "),
                      std::string::npos)
                << words;
        }
}

/* --- failures */

/* a change to a good set of run files, and the message it must give: line
   0 and no text removes the file, line 0 with text replaces it, a line
   with text replaces that line, a line without text cuts the file there */
struct Broken {
    const char *file;
    int line;
    const char *text;
    const char *err;
};

static const Broken Breaks[] = {
    {"KAVOR.P2D", 0, nullptr, "kavor-plot: can't open KAVOR.P2D: No such file or directory\n"},
    {"KAVOR.QM4", 0, nullptr, "kavor-plot: can't open KAVOR.QM4: No such file or directory\n"},
    {"KAVOR.P2D", 0, "", "kavor-plot: KAVOR.P2D: no boundary points\n"},
    {"KAVOR.P2D", 2, "10 0", "kavor-plot: KAVOR.P2D line 2: expected x y boundary\n"},
    {"KAVOR.P2D", 1, "0 0 0.5", "kavor-plot: KAVOR.P2D line 1: expected x y boundary\n"},
    {"KAVOR.P2D", 3, "10 10 0 7", "kavor-plot: KAVOR.P2D line 3: expected x y boundary\n"},
    {"KAVOR.P2D", 6, "4 4 2", "kavor-plot: KAVOR.P2D line 6: boundary 2 where boundary 1 was due\n"},
    {"KAVOR.P2D", 1, "0 0 1", "kavor-plot: KAVOR.P2D line 1: boundary 1 where boundary 0 was due\n"},
    {"KAVOR.P2D", 0, "0 0 0\r\n1 0 0\r\n4 4 1\r\n4 6 1\r\n6 6 1\r\n",
     "kavor-plot: KAVOR.P2D line 2: boundary 0 has fewer than three points\n"},
    {"KAVOR.P2D", 8, nullptr, "kavor-plot: KAVOR.P2D line 7: boundary 1 has fewer than three points\n"},
    {"KAVOR.QM4", 1, "QM3", "kavor-plot: KAVOR.QM4 line 1: expected QM4\n"},
    {"KAVOR.QM4", 14, nullptr, "kavor-plot: KAVOR.QM4 line 14: unexpected end of file\n"},
    {"KAVOR.QM4", 11, "Y", "kavor-plot: KAVOR.QM4 line 11: expected X\n"},
    {"KAVOR.QM4", 12, "11 -1", "kavor-plot: KAVOR.QM4 line 12: expected two numbers X0 < X1\n"},
    {"KAVOR.QM4", 14, "-1 x", "kavor-plot: KAVOR.QM4 line 14: expected two numbers Y0 < Y1\n"},
    {"KAVOR.QM4", 19, "3 3 3",
     "kavor-plot: KAVOR.QM4 line 19: 3 boundaries, but KAVOR.P2D has 2 (files of different runs?)\n"},
    {"KAVOR.QM4", 19, "3 2", "kavor-plot: KAVOR.QM4 line 19: expected 3 and the number of boundaries twice\n"},
    {"KAVOR.V2D", 2, "1 2 3 4", "kavor-plot: KAVOR.V2D line 2: expected five numbers x y dU/dy -dU/dx U\n"},
    {"KAVOR.V2D", 1, "1 2 nan 4 5", "kavor-plot: KAVOR.V2D line 1: expected five numbers x y dU/dy -dU/dx U\n"},
    {"KAVOR.V2D", 1, "1 2 3 4 1e999", "kavor-plot: KAVOR.V2D line 1: expected five numbers x y dU/dy -dU/dx U\n"},
    {"KAV0R.QM4", 7, "1 0 0.1",
     "kavor-plot: KAV0R.QM4 line 7: expected Umin Umax step with Umin <= Umax and step > 0\n"},
    {"KAV0R.QM4", 7, "0 10 0",
     "kavor-plot: KAV0R.QM4 line 7: expected Umin Umax step with Umin <= Umax and step > 0\n"},
    {"KAV0R.QM4", 7, "0 10 0.001", "kavor-plot: KAV0R.QM4 line 7: more than 1000 levels\n"},
    {"KAV0R.QM4", 7, nullptr, "kavor-plot: KAV0R.QM4 line 7: unexpected end of file\n"},
    {"KAV0R.QM4", 10, "0", "kavor-plot: KAV0R.QM4 line 10: expected two numbers Xmin <= Xmax\n"},
    {"KAV0R.QM4", 11, "X", "kavor-plot: KAV0R.QM4 line 11: expected Y\n"},
    {"KAVOR.CSV", 0, nullptr, "kavor-plot: can't open KAVOR.CSV: No such file or directory\n"},
    {"KAVOR.CSV", 0, "point,boundary,x,y,U,dU/dN,dU/dT,given\r\n", "kavor-plot: KAVOR.CSV: no boundary points\n"},
    {"KAVOR.CSV", 1, "point,boundary,x,y,U",
     "kavor-plot: KAVOR.CSV line 1: expected point,boundary,x,y,U,dU/dN,dU/dT,given\n"},
    {"KAVOR.CSV", 2, "1,0,10,0,10,0,0,V",
     "kavor-plot: KAVOR.CSV line 2: expected point,boundary,x,y,U,dU/dN,dU/dT,given\n"},
    {"KAVOR.CSV", 2, "1,0,10,0,nan,0,0,U",
     "kavor-plot: KAVOR.CSV line 2: expected point,boundary,x,y,U,dU/dN,dU/dT,given\n"},
    {"KAVOR.CSV", 2, "1,0,10,0,10,0,0,U,",
     "kavor-plot: KAVOR.CSV line 2: expected point,boundary,x,y,U,dU/dN,dU/dT,given\n"},
    {"KAVOR.CSV", 2, "1,0,10 0,10,0,0,U",
     "kavor-plot: KAVOR.CSV line 2: expected point,boundary,x,y,U,dU/dN,dU/dT,given\n"},
    {"KAVOR.CSV", 3, "3,0,10,10,10,0,0,U", "kavor-plot: KAVOR.CSV line 3: point 3 where point 2 was due\n"},
    {"KAVOR.CSV", 3, "2.0000000001,0,10,10,10,0,0,U",
     "kavor-plot: KAVOR.CSV line 3: point 2.0000000001 where point 2 was due\n"},
    /* potentials whose differences overflow: no level could be chosen */
    {"KAVOR.CSV", 2, "1,0,10,0,1e308,0,0,U",
     "kavor-plot: U from 0 to 1E+308: no contours are drawn of a potential beyond 1E+300 (not the files of a KAVOR "
     "run?)\n"},
    {"KAVOR.V2D", 13, "1 1 0 0 -1e308",
     "kavor-plot: U from -1E+308 to 10: no contours are drawn of a potential beyond 1E+300 (not the files of a KAVOR "
     "run?)\n"},
    {"KAVOR.CSV", 3, "2,2,10,10,10,0,0,U", "kavor-plot: KAVOR.CSV line 3: boundary 2 where boundary 0 or 1 was due\n"},
    {"KAVOR.CSV", 5, "4,1,0,0,0,0,0,U",
     "kavor-plot: KAVOR.CSV: boundary 0 has 3 points, but KAVOR.P2D has 4 (files of different runs?)\n"},
    {"KAVOR.CSV", 9, nullptr,
     "kavor-plot: KAVOR.CSV: boundary 1 has 3 points, but KAVOR.P2D has 4 (files of different runs?)\n"},
    {"KAVOR.CSV", 9, "8,1,4,4,4,0,0,U\r\n9,2,1,1,0,0,0,U\r\n10,2,2,1,0,0,0,U\r\n11,2,2,2,0,0,0,U",
     "kavor-plot: KAVOR.CSV line 10: boundary 2, but KAVOR.P2D has 2 boundaries (files of different runs?)\n"},
    {"KAVOR.CSV", 3, "2,0,10,10.000001,10,0,0,U",
     "kavor-plot: KAVOR.CSV line 3: x y do not fit KAVOR.P2D line 3 (files of different runs?)\n"},
    {"KAVOR.CSV", 7, "6,1,6,6.0000001,6,0,0,U",
     "kavor-plot: KAVOR.CSV line 7: x y do not fit KAVOR.P2D line 8 (files of different runs?)\n"},
    /* coordinates no run of kavor gives: the scale of the picture would
       overflow */
    {"KAVOR.P2D", 2, "1e308 0 0", "kavor-plot: KAVOR.P2D line 2: x or y beyond 1E+100, not a point of a KAVOR run\n"},
    {"KAVOR.P2D", 3, "10 -1e101 0",
     "kavor-plot: KAVOR.P2D line 3: x or y beyond 1E+100, not a point of a KAVOR run\n"},
    {"KAVOR.V2D", 2, "-1.7e308 2 1 0 0.5",
     "kavor-plot: KAVOR.V2D line 2: x or y beyond 1E+100, not a point of a KAVOR run\n"},
    {"KAVOR.CSV", 2, "1,0,1e200,0,10,0,0,U",
     "kavor-plot: KAVOR.CSV line 2: x or y beyond 1E+100, not a point of a KAVOR run\n"},
    {"KAVOR.QM4", 12, "-1e300 1e300",
     "kavor-plot: KAVOR.QM4 line 12: x or y beyond 1E+100, not a point of a KAVOR run\n"},
    {"KAV0R.QM4", 10, "0 1e200", "kavor-plot: KAV0R.QM4 line 10: x or y beyond 1E+100, not a point of a KAVOR run\n"},
};

/* the text with line n (from 1) replaced, or cut before line n */
static std::string Change(const std::string &s, int n, const char *text)
{
    size_t a = 0;
    for (int i = 1; i < n; i++)
        a = s.find('\n', a) + 1;
    if (!text)
        return s.substr(0, a);
    size_t b = s.find('\n', a);
    return s.substr(0, a) + text + "\r" + s.substr(b);
}

TEST(PlotFailures, NameTheFileAndLineAndWriteNoFile)
{
    for (const Broken &c : Breaks) {
        SCOPED_TRACE(c.err);
        Scratch d;
        std::vector<Poly> b = {Rect(0, 0, 10, 10), Rect(4, 4, 6, 6, 1)};
        Outline(d, b, "\r\n", [](double x, double) { return x; });
        d.Write("KAVOR.QM4", VectorFile(-1, 11, -1, 11, 2));
        d.Write("KAVOR.V2D", "1 1 1 0 0.5\r\n2 2 1 0 0.5\r\n");
        d.Write("KAV0R.QM4", ContourFile(0, 10, 10, 10));
        /* the grid's rows but the one in the hole */
        std::string rows = GridRows(11, 11, [](double x, double) { return x; });
        size_t hole = rows.find("5 5 0 0 5\r\n");
        rows.erase(hole, 11);
        d.Write("KAVOR.V2D", rows);
        Outcome good = Plot(d, "--vtk");
        ASSERT_EQ(good.rc, 0) << "the good set";
        ASSERT_EQ(good.err, "");
        unlink(d.Path("KAVOR.SVG").c_str());
        unlink(d.Path("KAV0R.SVG").c_str());
        unlink(d.Path("KAVOR.VTK").c_str());
        if (c.line == 0 && !c.text)
            unlink(d.Path(c.file).c_str());
        else if (c.line == 0)
            d.Write(c.file, c.text);
        else
            d.Write(c.file, Change(d.Read(c.file), c.line, c.text));
        Outcome o = Plot(d, "--vtk");
        EXPECT_EQ(o.rc, 1);
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(o.out, "");
        EXPECT_FALSE(d.Exists("KAVOR.SVG") || d.Exists("KAV0R.SVG") || d.Exists("KAVOR.VTK"));
        EXPECT_EQ(Hidden(d), std::vector<std::string>{});
    }
}

/* the usage's first line */
static const char *UsageLine =
    "usage: kavor-plot [--arrows gradient|flux|velocity] [--arrow-scale S] [--levels N|A:STEP:B]\n"
    "                  [--labels] [--lines] [--all-arrows] [--window X0:X1:Y0:Y1] [--title TEXT]\n"
    "                  [--format svg|png|pdf] [-o NAME] [--input FILE] [--vtk] [--vtu] [--csv]\n"
    "                  [--dir DIRECTORY | DIRECTORY]\n";

TEST(PlotCommandLine, AWrongArgumentNamesItselfAndGivesTheUsage)
{
    const struct {
        const char *args, *err;
    } Cases[] = {
        {"--foo", "kavor-plot: unknown option --foo\n"},
        {"-x", "kavor-plot: unknown option -x\n"},
        {"--lines --lines", "kavor-plot: --lines given twice\n"},
        {"--vtk --all-arrows --vtk", "kavor-plot: --vtk given twice\n"},
        {"--arrows", "kavor-plot: --arrows takes gradient, flux or velocity, not ''\n"},
        {"--arrows speed", "kavor-plot: --arrows takes gradient, flux or velocity, not 'speed'\n"},
        {"--arrows flux --arrows flux", "kavor-plot: --arrows given twice\n"},
        {"a b", "kavor-plot: more than one directory: b\n"},
        {"--dir", "kavor-plot: --dir takes a directory\n"},
        {"--dir ''", "kavor-plot: --dir takes a directory\n"},
        {"--dir a b", "kavor-plot: more than one directory: b\n"},
        {"a --dir b", "kavor-plot: more than one directory: b\n"},
        {"--format", "kavor-plot: --format takes svg, png or pdf, not ''\n"},
        {"--format SVG", "kavor-plot: --format takes svg, png or pdf, not 'SVG'\n"},
        {"--format pdf --format png", "kavor-plot: --format given twice\n"},
        /* a title that is not UTF-8: a byte that starts no character, a
           character cut short, an overlong form, a surrogate */
        {"--title \"$(printf 'a\\377b')\"", "kavor-plot: --title takes UTF-8 text\n"},
        {"--title \"$(printf 'a\\303')\"", "kavor-plot: --title takes UTF-8 text\n"},
        {"--title \"$(printf '\\300\\257')\"", "kavor-plot: --title takes UTF-8 text\n"},
        {"--title \"$(printf '\\355\\240\\200')\"", "kavor-plot: --title takes UTF-8 text\n"},
    };
    for (auto &c : Cases) {
        SCOPED_TRACE(c.args);
        Scratch d;
        Outcome o = Plot(d, c.args);
        EXPECT_EQ(o.rc, 1);
        EXPECT_EQ(o.err.substr(0, o.err.find("usage:")), c.err);
        EXPECT_EQ(o.err.substr(std::string(c.err).size(), std::string(UsageLine).size()), UsageLine);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(d.Files(), std::vector<std::string>{});
    }
}

TEST(PlotCommandLine, HelpAndVersionGoToStandardOutput)
{
    Scratch d;
    Outcome h = Plot(d, "--help"), v = Plot(d, "--version"), w = Plot(d, "--lines --version");
    EXPECT_EQ(h.rc, 0);
    EXPECT_EQ(h.out.substr(0, std::string(UsageLine).size()), UsageLine);
    EXPECT_NE(h.out.find("--arrows"), std::string::npos);
    EXPECT_EQ(h.err, "");
    EXPECT_EQ(v.rc, 0);
    EXPECT_EQ(v.out, "kavor-plot " KAVOR_VERSION "\n");
    EXPECT_EQ(v.err, "");
    EXPECT_EQ(w.out, v.out);
    /* the same version as the program's banner */
    Outcome k = d.Kavor({});
    EXPECT_EQ(k.out.substr(0, k.out.find(':')), "KAVOR/" KAVOR_VERSION);
}

TEST(PlotCommandLine, TheRunsDirectoryIsTheArgument)
{
    Scratch d;
    ASSERT_EQ(mkdir(d.Path("run").c_str(), 0755), 0);
    ASSERT_EQ(Shell(d, "cd run && " + Quote(KAVOR_EXE) + " " + Quote(KAVOR_EXAMPLES "/annulus.dat")).rc, 0);
    Outcome o = Plot(d, "run"), e = Plot(d, "nowhere");
    ASSERT_EQ(o.rc, 0) << o.err;
    EXPECT_TRUE(d.Exists("run/KAVOR.SVG"));
    EXPECT_FALSE(d.Exists("KAVOR.SVG"));
    EXPECT_EQ(e.rc, 1);
    EXPECT_EQ(e.err, "kavor-plot: can't enter nowhere: No such file or directory\n");
}

/* kavor --dir DIR writes the run there, kavor-plot --dir DIR reads it
   there and draws beside it, the current directory untouched */
TEST(PlotCommandLine, TheRunsDirectoryByTheOptionBothProgramsTake)
{
    Scratch d;
    ASSERT_EQ(Shell(d, Quote(KAVOR_EXE) + " --dir run/one " + Quote(KAVOR_EXAMPLES "/annulus.dat")).rc, 0);
    Outcome o = Plot(d, "--dir run/one --format png");
    ASSERT_EQ(o.rc, 0) << o.err;
    EXPECT_TRUE(d.Exists("run/one/KAVOR.PNG"));
    EXPECT_EQ(d.Files(), std::vector<std::string>{"run"});
    Outcome a = Plot(d, "run/one --format png");
    EXPECT_EQ(a.out, o.out);
}
