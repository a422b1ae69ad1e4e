/* main.cpp: kavor-mesh, a KAVOR input file from a Gmsh mesh.
 *
 * Reads the mesh (made by gmsh first from a .geo file) and the points
 * file, when one is named, whole, builds the boundaries, and only then
 * writes the input file, to standard output or to the file of -o: a failure
 * leaves nothing written.
 */
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "mesh/mesh.h"

static const char *Usage =
    "usage: kavor-mesh [-o FILE] [--title TEXT] [--grid N | --points FILE] [--no-split] MESH.msh\n"
    "       kavor-mesh [options] [--setnumber NAME VALUE]... SHAPE.geo\n"
    "       kavor-mesh --help | --version\n"
    "Writes a KAVOR input file from an ASCII Gmsh mesh (format 2.2 or 4.1) of\n"
    "closed curves whose physical groups are named U=expr, dU/dN=expr or\n"
    "dU/dT=expr, to standard output or to FILE; a .geo file is meshed first\n"
    "by gmsh -1, with each --setnumber passed to it. --grid N asks for a grid\n"
    "of about N points, --points FILE for the points listed in FILE (x y a\n"
    "line). --no-split keeps one node at each corner.\n";

struct Options {
    const char *out = nullptr, *title = nullptr, *points = nullptr, *mesh = nullptr;
    long grid = 0;
    int split = 1;
    std::string setnumber; /* gmsh's -setnumber arguments, quoted */
};

[[noreturn]] static void UsageFail(const char *what, const char *arg)
{
    std::fprintf(stderr, "kavor-mesh: %s%s\n", what, arg);
    std::fputs(Usage, stderr);
    std::exit(1);
}

/* 1 when the name ends in .geo */
static int IsGeometry(const char *name)
{
    size_t n = std::strlen(name);
    return n > 4 && !std::strcmp(name + n - 4, ".geo");
}

static Options Parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        int more = i + 1 < argc;
        if (!std::strcmp(a, "--help")) {
            std::fputs(Usage, stdout);
            std::exit(0);
        } else if (!std::strcmp(a, "--version")) {
            std::puts("kavor-mesh " KAVOR_VERSION);
            std::exit(0);
        } else if (!std::strcmp(a, "--no-split")) {
            o.split = 0;
        } else if (!std::strcmp(a, "--setnumber")) {
            if (i + 2 >= argc)
                UsageFail("--setnumber needs a name and a value", "");
            const char *name = argv[++i], *value = argv[++i];
            double v;
            if (!*name || std::isdigit((unsigned char)name[0]) ||
                std::strspn(name, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") != std::strlen(name))
                UsageFail("--setnumber needs the name of a Gmsh constant (letters, digits and _), not ", name);
            if (!ToReal(value, &v))
                UsageFail("--setnumber needs a number as its value, not ", value);
            o.setnumber += std::string(" -setnumber ") + name + " " + value;
        } else if (!std::strcmp(a, "-o") || !std::strcmp(a, "--title") || !std::strcmp(a, "--grid") ||
                   !std::strcmp(a, "--points")) {
            if (!more)
                UsageFail("missing value after ", a);
            const char *v = argv[++i];
            if (a[1] == 'o')
                o.out = v;
            else if (a[2] == 't')
                o.title = v;
            else if (a[2] == 'p')
                o.points = v;
            else if (!ToLong(v, &o.grid) || o.grid < 1 || o.grid > INT_MAX)
                UsageFail("--grid needs a whole number from 1 to 2147483647, not ", v);
        } else if (a[0] == '-' && a[1]) {
            UsageFail("unknown option ", a);
        } else if (o.mesh) {
            UsageFail("more than one mesh file: ", a);
        } else {
            o.mesh = a;
        }
    }
    if (!o.mesh)
        UsageFail("no mesh file", "");
    if (o.grid && o.points)
        UsageFail("--grid and --points exclude each other", "");
    if (!o.setnumber.empty() && !IsGeometry(o.mesh))
        UsageFail("--setnumber sets a constant of a .geo file, which gmsh meshes; a mesh is already made: ", o.mesh);
    return o;
}

/* the title line: the given one, or the mesh file's name */
static std::string Title(const Options &o)
{
    if (o.title) {
        std::string t = o.title;
        if (t.empty() || t[0] == '*' || t.size() > 60 || t.find_first_of("\r\n") != std::string::npos)
            Fail("--title needs one line of 1 to 60 characters that does not begin with '*'");
        return t;
    }
    std::string t = o.mesh;
    size_t s = t.find_last_of('/');
    if (s != std::string::npos)
        t.erase(0, s + 1);
    if (t.empty() || t[0] == '*' || t.find_first_of("\r\n") != std::string::npos)
        t = "kavor-mesh";
    return t.substr(0, 60);
}

/* a number as KAVOR reads it back unchanged; a magnitude below its least,
   1E-100, is written as 0 */
static std::string Num(double v)
{
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", std::fabs(v) < 1e-100 ? 0.0 : v);
    return b;
}

/* the listed points: "x y" a line, also kept in xy; empty lines and lines
   beginning with # are passed over */
static std::string Points(const char *name, long *count, std::vector<double> &xy)
{
    Lines f;
    LoadLines(f, name);
    std::string s;
    *count = 0;
    while (NextLine(f)) {
        std::vector<std::string> v = Fields(f.s);
        if (v.empty() || v[0][0] == '#')
            continue;
        double x, y;
        if (v.size() != 2 || !ToReal(v[0], &x) || !ToReal(v[1], &y))
            BadAt(f, f.line, "expected a point: x y");
        if (std::fabs(x) > 1e100 || std::fabs(y) > 1e100)
            BadAt(f, f.line, "a coordinate beyond 1E+100");
        if (*count == INT_MAX)
            BadAt(f, f.line, "more than 2147483647 points");
        s += Num(x) + " " + Num(y) + "\r\n";
        xy.push_back(x), xy.push_back(y);
        ++*count;
    }
    if (!*count)
        BadAt(f, f.line, "no points in the file");
    return s;
}

/* warns of the listed points that lie outside the region or on its
   boundary, which kavor passes over without a word */
static void WarnOutside(const std::vector<std::vector<Bnode>> &b, const std::vector<double> &xy)
{
    long n = 0;
    std::string first;
    for (size_t i = 0; i + 1 < xy.size(); i += 2) {
        if (WhereIs(b, xy[i], xy[i + 1]) > 0)
            continue;
        char c[80];
        std::snprintf(c, sizeof c, "%s(%.9g, %.9g)", n ? ", " : "", xy[i], xy[i + 1]);
        if (n < 5) /* a few to recognise them by */
            first += c;
        else if (n == 5)
            first += ", ...";
        n++;
    }
    if (n)
        std::fprintf(stderr, "kavor-mesh: warning: %ld of the %zu listed points %s outside the region or on its "
                     "boundary, where kavor gives no field: %s\n", n, xy.size() / 2, n == 1 ? "lies" : "lie",
                     first.c_str());
}

/* the path quoted for the shell */
static std::string Quoted(const std::string &s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

/* meshes the geometry file by gmsh -1, with the given -setnumber
   arguments, and reads the mesh; gmsh's own messages go to standard error */
static void MeshGeometry(const char *geo, const std::string &setnumber, Mesh &m)
{
    if (std::system("command -v gmsh >/dev/null 2>&1") != 0)
        Fail("%s is a Gmsh geometry, and gmsh is not on the PATH: install Gmsh (on Debian: apt install gmsh), or "
             "mesh it yourself (gmsh -1 %s -format msh41 -o shape.msh) and give kavor-mesh the mesh", geo, geo);
    char tmp[] = "/tmp/kavor-mesh-XXXXXX";
    int fd = mkstemp(tmp);
    if (fd < 0)
        Fail("can't create a temporary file for gmsh's mesh: %s", std::strerror(errno));
    close(fd);
    std::string cmd = "gmsh -1 -v 2" + setnumber + " -format msh41 -o " + Quoted(tmp) + " " + Quoted(geo) + " 1>&2";
    /* a mesh written despite gmsh's errors is read: its faults are told
       in the mesh's terms */
    int rc = std::system(cmd.c_str());
    Lines &f = m.src;
    LoadLines(f, tmp);
    std::remove(tmp);
    if (f.text.empty() || (rc != 0 && f.text.find("$Elements") == std::string::npos))
        Fail("gmsh could not mesh %s (its messages are above)", geo);
    f.name = std::string("gmsh's mesh of ") + geo;
    ParseMsh(m);
}

/* writes the whole text to the file; a failed write removes it */
static void Save(const char *name, const std::string &s)
{
    FILE *f = std::fopen(name, "wb");
    if (!f)
        Fail("can't create %s: %s", name, std::strerror(errno));
    size_t n = std::fwrite(s.data(), 1, s.size(), f);
    int bad = n != s.size() || std::fflush(f) != 0;
    bad |= std::fclose(f) != 0;
    if (bad) {
        std::remove(name);
        Fail("can't write %s", name);
    }
}

int main(int argc, char **argv)
{
    Options o = Parse(argc, argv);
    std::string title = Title(o);
    Mesh m;
    if (IsGeometry(o.mesh))
        MeshGeometry(o.mesh, o.setnumber, m);
    else
        ReadMsh(o.mesh, m);
    int corners;
    std::vector<std::vector<Bnode>> b = MakeBoundaries(m, o.split, &corners);
    long ni = -o.grid;
    std::string pts;
    std::vector<double> xy;
    if (o.points) {
        pts = Points(o.points, &ni, xy);
        WarnOutside(b, xy);
    }

    long nb = 0;
    for (const auto &r : b)
        nb += (long)r.size();
    if (nb > INT_MAX)
        Fail("more than 2147483647 boundary points");
    std::string s = title + "\r\n" + std::to_string(nb) + " " + std::to_string(ni) + "\r\n";
    for (size_t k = 0; k < b.size(); k++) {
        s += k ? "* hole " + std::to_string(k) + "\r\n" : std::string("* exterior boundary\r\n");
        for (size_t i = 0; i < b[k].size(); i++) {
            const Bnode &p = b[k][i];
            int type = p.kind + (i + 1 == b[k].size() ? 3 : 0);
            s += Num(p.x) + " " + Num(p.y) + " " + std::to_string(type) + " " + Num(p.v) + "\r\n";
        }
    }
    s += pts;

    if (!o.out) {
        if (std::fwrite(s.data(), 1, s.size(), stdout) != s.size() || std::fflush(stdout) != 0)
            Fail("can't write to standard output");
        return 0;
    }
    Save(o.out, s);
    std::printf("%s: %ld boundary points on %zu %s, %d %s split\n", o.out, nb, b.size(),
                b.size() == 1 ? "boundary" : "boundaries", corners, corners == 1 ? "corner" : "corners");
    return 0;
}
