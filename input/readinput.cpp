/* readinput.cpp: the input file: title, counts and boundary lines.
 *
 * Lines end in LF or CR LF; a CR LF pair is one line end and counts as one
 * character towards the line limits, a lone CR is an ordinary character.
 * A line longer than its buffer is taken in pieces, each piece counted as a
 * line of its own.
 */
#include "input/input.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "base/check.h"
#include "base/diag.h"
#include "base/fuzz.h"
#include "model/kinds.h"
#include "model/model.h"
#include "solver/solvers.h"

/* whether the line is the marker of an extended file: "*KAVOR 2", then
   blanks at most */
static bool IsMarker(const char *line)
{
    if (std::strncmp(line, Marker, sizeof Marker - 1))
        return false;
    for (const char *p = line + sizeof Marker - 1; *p; p++)
        if (*p != ' ' && *p != '\t')
            return false;
    return true;
}

bool NextLine(Run *R, char *buf, int size, FILE *f)
{
    KAVOR_CHECK(size >= 2 && buf && f, "room for a character and the end of the line");
    for (;;) {
        int n = 0;
        while (n < size - 1) {
            int c = getc(f);
            if (c == EOF)
                break;
            if (c == '\r') {
                int d = getc(f);
                if (d == '\n')
                    c = '\n';
                else if (d != EOF)
                    ungetc(d, f);
            }
            buf[n++] = (char)c;
            if (c == '\n')
                break;
        }
        if (n == 0)
            return false;
        R->Nline++;
        if (buf[n - 1] == '\n')
            n--;
        buf[n] = '\0';
        if (R->Nline == 1 && IsMarker(buf))
            R->Extended = true;
        if (n > 0 && buf[0] != '*')
            return true;
    }
}

void ReadLine(Run *R, char *buf, int size, FILE *f)
{
    if (!NextLine(R, buf, size, f))
        Fail(R, 1036, "unexpected end of input file at line %li", R->Nline);
}

/* 1 if the name ends in tail, in either case */
static int EndsIn(const char *name, const char *tail)
{
    size_t n = std::strlen(name), t = std::strlen(tail);
    return n >= t && !strcasecmp(name + n - t, tail);
}

/* a line after the scan error of a Gmsh file (a mesh starts with
   "$MeshFormat"), telling how kavor-mesh makes an input file of it */
static void NoteGmsh(Run *R, const char *path)
{
    if (EndsIn(path, ".geo"))
        SetErrorNote(R, "%s is a Gmsh geometry file: kavor-mesh meshes it with gmsh and turns it into an input file",
                     path);
    else if (EndsIn(path, ".msh") || !std::strncmp(R->Title, "$MeshFormat", 11))
        SetErrorNote(R, "%s is a Gmsh mesh file: kavor-mesh turns it into an input file", path);
}

/* the counts line "Nb Ni"; both must fit a 32-bit count */
static void ReadCounts(Run *R, FILE *f, const char *path)
{
    long nb, ni;
    bool r1, r2;
    ReadLine(R, R->Line, sizeof R->Line, f);
    const char *p = ScanLong(R->Line, &nb, &r1);
    if (p)
        p = ScanLong(p, &ni, &r2);
    if (!p || !r1 || !r2 || nb < INT_MIN || nb > INT_MAX || ni < -INT_MAX || ni > INT_MAX) {
        NoteGmsh(R, path);
        Fail(R, 1063, "scan error reading Nb,Ni");
    }
    R->Nb = (int)nb;
    R->Ni = (int)ni;
}

/* every array of the boundary model, in a fixed order */
static void AllocModel(Run *R)
{
    size_t n = (size_t)R->Nb;
    R->Bc = (int *)AllocArray(R, 1074, n, sizeof(int));
    R->Pnt = (int *)AllocArray(R, 1075, n, sizeof(int));
    R->Bou = (int *)AllocArray(R, 1076, n, sizeof(int));
    R->Ibnd = (int *)AllocArray(R, 1077, n, sizeof(int));
    R->Lb = (double *)AllocArray(R, 1078, n, sizeof(double));
    R->Ub = (double *)AllocArray(R, 1079, n, sizeof(double));
    R->dUdN = (double *)AllocArray(R, 1080, n, sizeof(double));
    R->dUdT = (double *)AllocArray(R, 1081, n, sizeof(double));
    R->Xb = (double *)AllocArray(R, 1082, n, sizeof(double));
    R->Yb = (double *)AllocArray(R, 1083, n, sizeof(double));
    if (R->Extended) {
        R->Hb = (double *)AllocArray(R, 1085, n, sizeof(double));
        R->Ur = (double *)AllocArray(R, 1088, n, sizeof(double));
    }
    if (Solvers[R->Solver].dense) {
        NoteDenseNeed(R, R->Nb);
        R->G = AllocSquare(R, 1084, 1086, n);
        R->H = AllocSquare(R, 1087, 1089, n);
        ClearErrorNote(R);
    }
    if (R->Ni > 0) {
        R->Xi = (double *)AllocArray(R, 1092, (size_t)R->Ni, sizeof(double));
        R->Yi = (double *)AllocArray(R, 1093, (size_t)R->Ni, sizeof(double));
    }
}

/* whether the type is one of the file's: 0 to 5, and in an extended file
   also 6 and 9, the convective node */
static bool TypeOfFile(const Run *R, long type)
{
    return (type >= 0 && type <= 5) || (R->Extended && (type == 6 || type == 9));
}

/* the refusal of a type that is none of the file's */
[[noreturn]] static void WrongType(const Run *R)
{
    if (R->Extended)
        Fail(R, 1106, "unexpected boundary condition type (expected 0-6 or 9)");
    Fail(R, 1104, "unexpected boundary condition type (expected 0-5)");
}

/* the checks of a convective node's coefficient h */
static void CheckRobin(const Run *R, double h)
{
    if (!(h >= 0))
        Fail(R, 1105, "Robin coefficient h=%lG at line %li is negative (dU/dN = h*(Uref-U) needs h >= 0)", h,
             R->Nline);
}

/* the Nb boundary lines "x, y, type, value", and in an extended file the
   convective nodes' "x, y, type, h, Uref" */
static void ReadBoundaryPoints(Run *R, FILE *f, const char *path)
{
    for (int p = 0; p < R->Nb; p++) {
        ReadLine(R, R->Line, sizeof R->Line, f);
        long type = 0;
        bool range = true;
        double v = 0;
        const char *s = ScanReal(R->Line, &R->Xb[p]);
        if (s)
            s = ScanSep(s);
        if (s)
            s = ScanReal(s, &R->Yb[p]);
        if (s)
            s = ScanSep(s);
        if (s)
            s = ScanLong(s, &type, &range);
        if (s)
            s = ScanSep(s);
        if (s)
            s = ScanReal(s, &v);
        if (!s) {
            NoteGmsh(R, path);
            Fail(R, 1102, "scan error on Xb,Yb,Bc,Ub at line %li", R->Nline);
        }
        if (!range || !TypeOfFile(R, type))
            WrongType(R);
        R->Ub[p] = v;
        if (KindOfType((int)type) == KindR) { /* h, then Uref */
            s = ScanSep(s);
            if (s)
                s = ScanReal(s, &R->Ub[p]);
            if (!s)
                Fail(R, 1103, "scan error on Xb,Yb,Bc,h,Uref at line %li", R->Nline);
            CheckRobin(R, v);
            R->Hb[p] = v, R->Ur[p] = R->Ub[p];
        }
        R->Bc[p] = (int)type;
        R->Pnt[p] = p + 1;
    }
}

/* the Ni internal point lines "x, y" */
static void ReadInternalPoints(Run *R, FILE *f)
{
    if (R->Ni <= 0)
        return;
    PrintLabel(R->Out, "reading internal points");
    for (int k = 0; k < R->Ni; k++) {
        ReadLine(R, R->Line, sizeof R->Line, f);
        const char *s = ScanReal(R->Line, &R->Xi[k]);
        if (s)
            s = ScanSep(s);
        if (s)
            s = ScanReal(s, &R->Yi[k]);
        if (!s)
            Fail(R, 1259, "scan error on X,Y at line %li", R->Nline);
    }
    Fprint(R->Out, "OK\n");
}

void AllocSources(Run *R, int n)
{
    R->Ns = n;
    size_t m = (size_t)(n > 0 ? n : 1);
    R->Xs = (double *)AllocArray(R, 1094, m, sizeof(double));
    R->Ys = (double *)AllocArray(R, 1095, m, sizeof(double));
    R->Qs = (double *)AllocArray(R, 1096, m, sizeof(double));
}

/* the n source lines "x, y, Q" */
static void ReadSources(Run *R, FILE *f, int n)
{
    AllocSources(R, n);
    for (int k = 0; k < n; k++) {
        ReadLine(R, R->Line, sizeof R->Line, f);
        const char *s = ScanReal(R->Line, &R->Xs[k]);
        if (s)
            s = ScanSep(s);
        if (s)
            s = ScanReal(s, &R->Ys[k]);
        if (s)
            s = ScanSep(s);
        if (s)
            s = ScanReal(s, &R->Qs[k]);
        if (!s)
            Fail(R, 1262, "scan error on X,Y,Q at line %li", R->Nline);
    }
}

/* whether the line begins with the keyword, in either case, followed by a
   blank, a comma or its end; the text after it into *rest */
static bool Keyword(const char *line, const char *word, const char **rest)
{
    while (*line == ' ' || *line == '\t')
        line++;
    size_t n = std::strlen(word);
    if (strncasecmp(line, word, n) || (line[n] && line[n] != ' ' && line[n] != ',' && line[n] != '\t'))
        return false;
    *rest = line + n;
    return true;
}

/* The sections of an extended file after its last point line, each at most
   once and in either order, until the file ends:
     SOURCES n    then n lines "x, y, Q": point sources of strength Q
     DENSITY f    a uniform source density f over the region */
static void ReadSections(Run *R, FILE *f)
{
    bool sources = false;
    while (NextLine(R, R->Line, sizeof R->Line, f)) {
        const char *rest;
        if (Keyword(R->Line, "SOURCES", &rest)) {
            long n = 0;
            bool range = true;
            const char *s = ScanLong(rest, &n, &range);
            if (!s || !range || n < 0 || n > INT_MAX || sources)
                Fail(R, 1261, "scan error on SOURCES n or DENSITY f at line %li (each once at most)", R->Nline);
            sources = true;
            ReadSources(R, f, (int)n);
        } else if (Keyword(R->Line, "DENSITY", &rest)) {
            if (!ScanReal(rest, &R->Fd) || R->Density)
                Fail(R, 1261, "scan error on SOURCES n or DENSITY f at line %li (each once at most)", R->Nline);
            R->Density = true;
        } else
            Fail(R, 1261, "scan error on SOURCES n or DENSITY f at line %li (each once at most)", R->Nline);
    }
    PrepareSources(R);
}

/* the counts shown and checked, and the model's arrays */
static void StartModel(Run *R)
{
    PrintLabel(R->Out, "number of boundary points");
    Fprint(R->Out, "%li\n", (long)R->Nb);
    PrintLabel(R->Out, "number of internal points");
    Fprint(R->Out, "%li\n", (long)R->Ni);
    if (R->Nb < 3)
        Fail(R, 1071, "less than 3 boundary points");
    FuzzLimit(R, 0);
    PrintLabel(R->Out, "allocating memory");
    ChooseSolver(R);
    AllocModel(R);
    PrintMemory(R);
    PrintLabel(R->Out, "reading boundary points");
}

void ReadInput(Run *R, const char *path)
{
    Fprint(R->Out, "input file: %s\n", path);
    FILE *f = OpenFile(R, path, "rb");
    if (!f)
        Fail(R, 1055, "can't open input file");
    ReadLine(R, R->Title, sizeof R->Title, f);
    Fprint(R->Out, "title: %s\n", R->Title);
    ReadCounts(R, f, path);
    StartModel(R);
    ReadBoundaryPoints(R, f, path);
    Fprint(R->Out, "OK\n");
    PrepareBoundaries(R);
    FuzzLimit(R, 1);
    ReadInternalPoints(R, f);
    if (R->Extended)
        ReadSections(R, f);
    CloseFile(R, f);
}

/* the sections of an extended problem's values, at the lines after the
   last point line (from line) that kavor.write gives them */
static void LoadSections(Run *R, const Problem &P, long line)
{
    KAVOR_CHECK(P.ns >= 0 && (P.ns == 0 || (P.xs && P.ys && P.qs)), "the sources' values");
    if (P.ns > 0) {
        AllocSources(R, P.ns);
        for (int k = 0; k < P.ns; k++) {
            R->Nline = line + 1 + k;
            if (!RealInWindow(P.xs[k]) || !RealInWindow(P.ys[k]) || !RealInWindow(P.qs[k]))
                Fail(R, 1262, "scan error on X,Y,Q at line %li", R->Nline);
            R->Xs[k] = P.xs[k], R->Ys[k] = P.ys[k], R->Qs[k] = P.qs[k];
        }
        line += 1 + P.ns;
    }
    if (P.density) {
        R->Nline = line;
        if (!RealInWindow(P.f))
            Fail(R, 1261, "scan error on SOURCES n or DENSITY f at line %li (each once at most)", R->Nline);
        R->Density = true, R->Fd = P.f;
    }
    PrepareSources(R);
}

void LoadProblem(Run *R, const Problem &P)
{
    KAVOR_CHECK(P.title && (P.nb <= 0 || (P.x && P.y && P.u && P.type)), "a title and the boundary points' values");
    KAVOR_CHECK(P.ni <= 0 || (P.xi && P.yi), "the internal points' coordinates");
    KAVOR_CHECK(!P.extended || P.nb <= 0 || P.u2, "the convective nodes' Uref");
    KAVOR_CHECK(P.extended || (P.ns == 0 && !P.density), "sources and a density in an extended problem alone");
    std::snprintf(R->Title, sizeof R->Title, "%s", P.title);
    Fprint(R->Out, "title: %s\n", R->Title);
    R->Nb = P.nb, R->Ni = P.ni;
    R->Extended = P.extended;
    const long first = P.extended ? 4 : 3; /* the line of the first point in the problem's file */
    StartModel(R);
    for (int p = 0; p < R->Nb; p++) {
        R->Nline = first + p;
        if (!RealInWindow(P.x[p]) || !RealInWindow(P.y[p]) || !RealInWindow(P.u[p]))
            Fail(R, 1102, "scan error on Xb,Yb,Bc,Ub at line %li", R->Nline);
        if (!TypeOfFile(R, P.type[p]))
            WrongType(R);
        R->Xb[p] = P.x[p], R->Yb[p] = P.y[p], R->Ub[p] = P.u[p];
        if (KindOfType((int)P.type[p]) == KindR) {
            if (!RealInWindow(P.u2[p]))
                Fail(R, 1103, "scan error on Xb,Yb,Bc,h,Uref at line %li", R->Nline);
            CheckRobin(R, P.u[p]);
            R->Hb[p] = P.u[p], R->Ub[p] = R->Ur[p] = P.u2[p];
        }
        R->Bc[p] = (int)P.type[p];
        R->Pnt[p] = p + 1;
    }
    Fprint(R->Out, "OK\n");
    PrepareBoundaries(R);
    FuzzLimit(R, 1);
    if (R->Ni > 0) {
        PrintLabel(R->Out, "reading internal points");
        for (int k = 0; k < R->Ni; k++) {
            R->Nline = first + R->Nb + k;
            if (!RealInWindow(P.xi[k]) || !RealInWindow(P.yi[k]))
                Fail(R, 1259, "scan error on X,Y at line %li", R->Nline);
            R->Xi[k] = P.xi[k], R->Yi[k] = P.yi[k];
        }
        Fprint(R->Out, "OK\n");
    }
    if (R->Extended)
        LoadSections(R, P, first + R->Nb + (R->Ni > 0 ? R->Ni : 0));
}
