/* vtk.cpp: the results of a run as one legacy VTK file, an unstructured
 * grid that ParaView and VisIt open, and as a VTK XML file of the same
 * grid with each boundary element a line cell, which meshio reads too.
 *
 * Its points are those of the triangles, of the velocity rows and of the
 * outlines, each coordinate pair once.  Its cells are the triangles, one
 * vertex for every velocity row and one polyline for every boundary.  U
 * and the velocity are point data: a point of the triangles has U, one of
 * the velocity rows U and the velocity, one of the outlines the U of the
 * results table, and a quantity that no file gives at a point (the
 * velocity on the boundary, or at a triangle corner of hand-made files)
 * is not a number.  U is the active scalars and the gradient grad U the
 * active vectors, which a viewer shows first; the velocity is a second
 * vector array.  The legacy text form cannot carry not-a-number, so the
 * file is in the legacy binary form: big-endian numbers.  The XML file
 * (.VTU) carries its arrays in base64 of little-endian numbers, each behind
 * its byte count; its boundaries are line cells, one an element, since
 * meshio takes no polyline.
 *
 * The field's rows also go to a comma-separated table with a header,
 * x,y,U,dU/dx,dU/dy, for spreadsheets and numpy.
 */
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>

#include "base/format.h"
#include "plot/plot.h"

/* the points and their data */
struct Mesh {
    std::map<std::pair<double, double>, int> at; /* index of a point */
    std::vector<Pt> p;
    std::vector<double> U, u, v;
};

/* the index of point (x, y), added without data when it is new */
static int Point(Mesh &m, double x, double y)
{
    auto r = m.at.insert({std::make_pair(x, y), (int)m.p.size()});
    if (r.second) {
        m.p.push_back(Pt{x, y});
        m.U.push_back(NAN);
        m.u.push_back(NAN);
        m.v.push_back(NAN);
    }
    return r.first->second;
}

/* writes the 4 or 8 bytes of b, most significant first */
static void Big(FILE *f, uint64_t b, int n)
{
    unsigned char c[8];
    for (int i = 0; i < n; i++)
        c[i] = (unsigned char)(b >> (8 * (n - 1 - i)));
    std::fwrite(c, 1, n, f);
}

static void Int(FILE *f, long i)
{
    Big(f, (uint32_t)(int32_t)i, 4);
}

static void Real(FILE *f, double x)
{
    uint64_t b;
    std::memcpy(&b, &x, 8);
    Big(f, b, 8);
}

/* the grid: its points with their data, the corners of each triangle, the
   point of each velocity row and the closed list of each boundary's
   points */
struct Grid {
    Mesh m;
    std::vector<int> tri, vert;
    std::vector<std::vector<int>> line;
};

static void MakeGrid(Grid &G, const std::vector<Ring> &r, const std::vector<Vel> &vel, const std::vector<Tri> &t)
{
    Mesh &m = G.m;
    std::vector<int> &tri = G.tri, &vert = G.vert;
    for (const Tri &g : t)
        for (int k = 0; k < 3; k++) {
            int i = Point(m, g.p[k].x, g.p[k].y);
            m.U[i] = g.u[k];
            tri.push_back(i);
        }
    for (const Vel &a : vel) {
        int i = Point(m, a.x, a.y);
        m.U[i] = a.U;
        m.u[i] = a.u;
        m.v[i] = a.v;
        vert.push_back(i);
    }
    /* a boundary node that is also a triangle corner or a velocity row
       keeps their U */
    for (const Ring &g : r) {
        std::vector<int> l;
        for (size_t j = 0; j < g.p.size(); j++) {
            int i = Point(m, g.p[j].x, g.p[j].y);
            if (std::isnan(m.U[i]) && !g.U.empty())
                m.U[i] = g.U[j];
            l.push_back(i);
        }
        if (l.front() != l.back())
            l.push_back(l.front());
        G.line.push_back(l);
    }
}

VtkCounts WriteVtk(const char *name, const std::vector<Ring> &r, const std::vector<Vel> &vel, const std::vector<Tri> &t)
{
    Grid G;
    MakeGrid(G, r, vel, t);
    const Mesh &m = G.m;
    const std::vector<int> &tri = G.tri, &vert = G.vert;
    const std::vector<std::vector<int>> &line = G.line;
    VtkCounts c;
    c.points = (long)m.p.size();
    c.cells = (long)(t.size() + vert.size() + line.size());
    long size = 4 * (long)t.size() + 2 * (long)vert.size();
    for (const std::vector<int> &l : line)
        size += 1 + (long)l.size();
    if (size > INT32_MAX)
        Fail("too many cells for %s", name);

    Out out;
    FILE *f = OpenOut(out, name);
    std::fprintf(f, "# vtk DataFile Version 3.0\nKAVOR results: U, velocity and grad U\nBINARY\nDATASET UNSTRUCTURED_GRID\n");
    std::fprintf(f, "POINTS %ld double\n", c.points);
    for (Pt q : m.p) {
        Real(f, q.x);
        Real(f, q.y);
        Real(f, 0);
    }
    std::fprintf(f, "\nCELLS %ld %ld\n", c.cells, size);
    for (size_t j = 0; j < tri.size(); j += 3) {
        Int(f, 3);
        for (int k = 0; k < 3; k++)
            Int(f, tri[j + k]);
    }
    for (int i : vert) {
        Int(f, 1);
        Int(f, i);
    }
    for (const std::vector<int> &l : line) {
        Int(f, (long)l.size());
        for (int i : l)
            Int(f, i);
    }
    /* cell types: triangle 5, vertex 1, polyline 4 */
    std::fprintf(f, "\nCELL_TYPES %ld\n", c.cells);
    for (size_t j = 0; j < t.size(); j++)
        Int(f, 5);
    for (size_t j = 0; j < vert.size(); j++)
        Int(f, 1);
    for (size_t j = 0; j < line.size(); j++)
        Int(f, 4);
    /* the boundary index of each polyline, -1 for the other cells */
    std::fprintf(f, "\nCELL_DATA %ld\nSCALARS boundary int 1\nLOOKUP_TABLE default\n", c.cells);
    for (size_t j = 0; j < t.size() + vert.size(); j++)
        Int(f, -1);
    for (const Ring &g : r)
        Int(f, g.b);
    std::fprintf(f, "\nPOINT_DATA %ld\nSCALARS U double 1\nLOOKUP_TABLE default\n", c.points);
    for (double U : m.U)
        Real(f, U);
    /* grad U = (-v, u), and the velocity (dU/dy, -dU/dx) */
    std::fprintf(f, "\nVECTORS grad%%20U double\n");
    for (size_t i = 0; i < m.p.size(); i++) {
        Real(f, -m.v[i]);
        Real(f, m.u[i]);
        Real(f, std::isnan(m.u[i]) ? NAN : 0);
    }
    /* a reader keeps the first VECTORS section only, unless told to read
       all: the second array is field data, which every reader keeps */
    std::fprintf(f, "\nFIELD FieldData 1\nvelocity 3 %ld double\n", c.points);
    for (size_t i = 0; i < m.p.size(); i++) {
        Real(f, m.u[i]);
        Real(f, m.v[i]);
        Real(f, std::isnan(m.u[i]) ? NAN : 0);
    }
    std::fprintf(f, "\n");
    if (!CloseOut(out, 1))
        Fail("error writing %s", name);
    return c;
}

/* the base64 text of a binary array of the XML file: its bytes behind
   their count (4 bytes), each number little-endian */
struct Base64 {
    std::string bytes;
    void Raw(uint64_t b, int n)
    {
        for (int i = 0; i < n; i++)
            bytes.push_back((char)(unsigned char)(b >> (8 * i)));
    }
    void Int(long i) { Raw((uint32_t)(int32_t)i, 4); }
    void Real(double x)
    {
        uint64_t b;
        std::memcpy(&b, &x, 8);
        Raw(b, 8);
    }
    void Byte(int c) { Raw((unsigned)c, 1); }
    /* writes the count and the bytes in base64 */
    void Put(FILE *f) const
    {
        static const char A[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string all;
        uint32_t n = (uint32_t)bytes.size();
        for (int i = 0; i < 4; i++)
            all.push_back((char)(unsigned char)(n >> (8 * i)));
        all += bytes;
        std::string o;
        for (size_t i = 0; i < all.size(); i += 3) {
            unsigned a = (unsigned char)all[i], b = i + 1 < all.size() ? (unsigned char)all[i + 1] : 0,
                     c = i + 2 < all.size() ? (unsigned char)all[i + 2] : 0;
            unsigned w = a << 16 | b << 8 | c;
            o.push_back(A[w >> 18 & 63]);
            o.push_back(A[w >> 12 & 63]);
            o.push_back(i + 1 < all.size() ? A[w >> 6 & 63] : '=');
            o.push_back(i + 2 < all.size() ? A[w & 63] : '=');
        }
        std::fwrite(o.data(), 1, o.size(), f);
    }
};

/* one data array of the XML file */
static void Array(FILE *f, const char *type, const char *name, int comps, const Base64 &b)
{
    std::fprintf(f, "        <DataArray type=\"%s\" Name=\"%s\" NumberOfComponents=\"%d\" format=\"binary\">\n          ",
                 type, name, comps);
    b.Put(f);
    std::fprintf(f, "\n        </DataArray>\n");
}

VtkCounts WriteVtu(const char *name, const std::vector<Ring> &r, const std::vector<Vel> &vel, const std::vector<Tri> &t)
{
    Grid G;
    MakeGrid(G, r, vel, t);
    const Mesh &m = G.m;
    long lines = 0;
    for (const std::vector<int> &l : G.line)
        lines += (long)l.size() - 1;
    VtkCounts c;
    c.points = (long)m.p.size();
    c.cells = (long)(G.tri.size() / 3 + G.vert.size()) + lines;
    if (3 * c.cells > INT32_MAX || c.points > INT32_MAX)
        Fail("too many cells for %s", name);
    /* the cells: triangles (type 5), vertices (1), lines (3); the boundary
       index of each line, -1 for the other cells */
    Base64 conn, offs, types, bnd;
    long at = 0;
    for (size_t j = 0; j < G.tri.size(); j += 3) {
        for (int k = 0; k < 3; k++)
            conn.Int(G.tri[j + k]);
        offs.Int(at += 3), types.Byte(5), bnd.Int(-1);
    }
    for (int i : G.vert)
        conn.Int(i), offs.Int(at += 1), types.Byte(1), bnd.Int(-1);
    for (size_t b = 0; b < G.line.size(); b++)
        for (size_t j = 0; j + 1 < G.line[b].size(); j++) {
            conn.Int(G.line[b][j]), conn.Int(G.line[b][j + 1]);
            offs.Int(at += 2), types.Byte(3), bnd.Int(r[b].b);
        }
    /* the points and their data: U, grad U = (-v, u), the velocity (u, v) */
    Base64 pts, U, grad, velo;
    for (size_t i = 0; i < m.p.size(); i++) {
        pts.Real(m.p[i].x), pts.Real(m.p[i].y), pts.Real(0);
        U.Real(m.U[i]);
        double z = std::isnan(m.u[i]) ? NAN : 0;
        grad.Real(-m.v[i]), grad.Real(m.u[i]), grad.Real(z);
        velo.Real(m.u[i]), velo.Real(m.v[i]), velo.Real(z);
    }
    Out out;
    FILE *f = OpenOut(out, name);
    std::fprintf(f, "<?xml version=\"1.0\"?>\n<VTKFile type=\"UnstructuredGrid\" version=\"0.1\" "
                    "byte_order=\"LittleEndian\" header_type=\"UInt32\">\n  <UnstructuredGrid>\n"
                    "    <Piece NumberOfPoints=\"%ld\" NumberOfCells=\"%ld\">\n",
                 c.points, c.cells);
    std::fprintf(f, "      <PointData Scalars=\"U\" Vectors=\"grad U\">\n");
    Array(f, "Float64", "U", 1, U);
    Array(f, "Float64", "grad U", 3, grad);
    Array(f, "Float64", "velocity", 3, velo);
    std::fprintf(f, "      </PointData>\n      <CellData Scalars=\"boundary\">\n");
    Array(f, "Int32", "boundary", 1, bnd);
    std::fprintf(f, "      </CellData>\n      <Points>\n");
    Array(f, "Float64", "Points", 3, pts);
    std::fprintf(f, "      </Points>\n      <Cells>\n");
    Array(f, "Int32", "connectivity", 1, conn);
    Array(f, "Int32", "offsets", 1, offs);
    Array(f, "UInt8", "types", 1, types);
    std::fprintf(f, "      </Cells>\n    </Piece>\n  </UnstructuredGrid>\n</VTKFile>\n");
    if (!CloseOut(out, 1))
        Fail("error writing %s", name);
    return c;
}

/* the format that writes x with the fewest digits that read back as x:
   the rows hold what the velocity file gives, nine digits at most, and the
   table repeats them without the noise of seventeen */
static const char *Shortest(double x)
{
    static const char *F[] = {"%.1lG", "%.2lG", "%.3lG", "%.4lG", "%.5lG", "%.6lG", "%.7lG", "%.8lG", "%.9lG",
                              "%.10lG", "%.11lG", "%.12lG", "%.13lG", "%.14lG", "%.15lG", "%.16lG", "%.17lG"};
    for (int p = 1; p < 17; p++) {
        char b[40];
        std::snprintf(b, sizeof b, "%.*G", p, x);
        if (std::strtod(b, nullptr) == x)
            return F[p - 1];
    }
    return F[16];
}

void WriteFieldCsv(const char *name, const std::vector<Vel> &v)
{
    Out out;
    FILE *f = OpenOut(out, name);
    Fprint(f, "x,y,U,dU/dx,dU/dy\n");
    for (const Vel &a : v) {
        /* the row holds dU/dy and -dU/dx */
        double x[5] = {a.x, a.y, a.U, -a.v + 0.0, a.u};
        for (int k = 0; k < 5; k++) {
            Fprint(f, Shortest(x[k]), x[k]);
            Fprint(f, k < 4 ? "," : "\n");
        }
    }
    if (!CloseOut(out, 1))
        Fail("error writing %s", name);
}
