/* plot_levels.cpp: the libFuzzer target fuzz_plot (fuzz/plot.sh): kavor-plot's
 * contour picture of a field on the square 0..3 cut into 18 triangles, its
 * 16 potentials made from the input: a constant, a constant a few ulps
 * apart, any finite numbers, or denormal ones; the levels asked as a count
 * or as A:STEP:B.  The levels must be increasing, finite, at most 1001 and
 * never none, one for a flat field, and the picture drawn without fault.
 *
 * Input: byte 0 the kind (bits 0-1 the field, bit 2 the levels asked),
 * bytes 1-2 the count, then doubles, little-endian: the field's, then A,
 * STEP and B; missing bytes count as 0.
 */
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "plot/plot.h"

/* the i-th double of the input after the first three bytes */
static double Real(const uint8_t *d, size_t n, size_t i)
{
    uint8_t b[8] = {0};
    for (size_t k = 0; k < 8; k++)
        if (3 + 8 * i + k < n)
            b[k] = d[3 + 8 * i + k];
    double x;
    std::memcpy(&x, b, 8);
    return std::isfinite(x) ? x : 0; /* the run files hold finite numbers only */
}

static uint8_t Byte(const uint8_t *d, size_t n, size_t i)
{
    return i < n ? d[i] : 0;
}

/* the directory of the pictures, removed at the end */
static std::string Dir;

static void RemoveDir(void)
{
    unlink((Dir + "/KAV0R.SVG").c_str());
    rmdir(Dir.c_str());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *d, size_t n)
{
    std::string &dir = Dir;
    if (dir.empty()) {
        char t[] = "/tmp/fuzz-plot-XXXXXX";
        if (!mkdtemp(t))
            std::abort();
        dir = t;
        std::atexit(RemoveDir);
    }
    int kind = Byte(d, n, 0);
    double u[16];
    double c = Real(d, n, 0);
    for (int i = 0; i < 16; i++) {
        switch (kind & 3) {
        case 0: u[i] = c; break;
        case 1: { /* a few ulps about c */
            u[i] = c;
            for (int k = Byte(d, n, 11 + i) % 8; k > 0; k--)
                u[i] = std::nextafter(u[i], Byte(d, n, 11 + i) & 8 ? HUGE_VAL : -HUGE_VAL);
            break;
        }
        case 2: u[i] = Real(d, n, i); break;
        default: u[i] = (Byte(d, n, 3 + i) - 128) * 4.9406564584124654e-324; break;
        }
    }
    LevelAsk ask{1 + (Byte(d, n, 1) | Byte(d, n, 2) << 8) % 1000, 0, 0, 0};
    if (kind & 4) {
        double a = Real(d, n, 16), st = Real(d, n, 17), b = Real(d, n, 18);
        /* as --levels takes them */
        if (st > 0 && a <= b && (b - a) / st <= 1000)
            ask = LevelAsk{0, a, st, b};
    }
    /* the square 0..3, its grid points i + 4 j, two triangles a cell */
    std::vector<Tri> t;
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 3; i++) {
            int q[4] = {i + 4 * j, i + 1 + 4 * j, i + 1 + 4 * (j + 1), i + 4 * (j + 1)};
            for (int h = 0; h < 2; h++) {
                Tri a;
                int cs[3] = {q[0], q[1 + h], q[2 + h]};
                for (int k = 0; k < 3; k++) {
                    a.p[k] = Pt{(double)(cs[k] % 4), (double)(cs[k] / 4)};
                    a.u[k] = u[cs[k]];
                }
                t.push_back(a);
            }
        }
    Ring g{0, {}, {}};
    const int edge[13] = {0, 1, 2, 3, 7, 11, 15, 14, 13, 12, 8, 4, 0};
    for (int k : edge) {
        g.p.push_back(Pt{(double)(k % 4), (double)(k / 4)});
        g.U.push_back(u[k]);
    }
    std::vector<Ring> r{g};
    Levels l{u[0], u[0], 0, Win{0, 3, 0, 3}};
    try {
        Plan p = PlanContours(r, l, t, ask);
        if (p.v.empty() || p.v.size() > 1001 || (p.flat && p.v.size() != 1))
            std::abort();
        for (size_t i = 0; i < p.v.size(); i++)
            if (!std::isfinite(p.v[i]) || (i && !(p.v[i] > p.v[i - 1])))
                std::abort();
        std::string name = dir + "/KAV0R.SVG";
        DrawContours(name.c_str(), Bounds(r), r, p, t, Look{kind & 8 ? 0 : 1, kind & 16 ? 1 : 0, ask, FmtSvg, nullptr});
    } catch (const PlotFailure &) {
    }
    return 0;
}
