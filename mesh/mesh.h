/* mesh.h: kavor-mesh, a KAVOR input file from a Gmsh mesh of line elements.
 *
 * The reader takes an ASCII .msh file (format 2.2 or 4.1) into nodes, line
 * elements and the conditions named by the physical groups of curves; the
 * boundary routines chain the elements into closed boundaries, find the
 * exterior one and write the boundary nodes with their conditions.
 */
#ifndef KAVOR_MESH_H
#define KAVOR_MESH_H

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "companion/lines.h"

/* --- text.cpp: kavor-mesh's failures, with file and line in messages, and
   the fields and numbers of a line (the lines themselves: companion/lines.h) */

/* Fail prints "kavor-mesh: " and the message on standard error, exits with 1;
   in the fuzzer's build it throws MeshFailure instead */
#ifdef KAVOR_FUZZ_MESH
struct MeshFailure {};
#endif

/* fails naming the file and a line */
[[noreturn]] void BadAt(const Lines &f, long line, const char *fmt, ...);

/* reads the file whole; fails when it cannot */
void LoadLines(Lines &f, const char *name);

/* the next line, which must be there */
void NeedLine(Lines &f, const char *what);

/* the blank-separated fields of a line; a field in double quotes keeps its
   blanks and loses its quotes */
std::vector<std::string> Fields(const std::string &s);

/* a coordinate as messages give it, "%.9g" */
std::string Short(double v);

/* a whole field as an integer or as a finite real; 0 when it is not one */
int ToLong(const std::string &t, long *v);
int ToReal(const std::string &t, double *v);

/* --- expr.cpp: expressions in x and y */

struct Op {
    int k;    /* what the step does */
    double v; /* the number of a constant */
};

/* an expression compiled to steps over a stack */
struct Expr {
    std::vector<Op> code;
};

/* compiles the text; "" when it is an expression, otherwise what is wrong;
   withU lets it hold U, the unknown potential (a convective wall's dU/dN =
   h (Uref - U) in any form linear in U) */
std::string ParseExpr(const std::string &text, Expr &e, bool withU = false);

/* the value at (x, y) of an expression without U */
double EvalExpr(const Expr &e, double x, double y);

/* the degree of the expression in U: 0 none, 1 linear, 2 anything else
   (a product of two values with U, a quotient by one, a function of one) */
int DegreeInU(const Expr &e);

/* whether the expression holds none of x, y, r, theta and U */
bool ExprConstant(const Expr &e);

/* an expression of degree 1 in U at (x, y) as a + b U */
void EvalLinear(const Expr &e, double x, double y, double *a, double *b);

/* --- msh.cpp: the mesh file */

/* the kinds of condition, numbered as KAVOR's classes, and the convective
   wall (KAVOR's type 6 of an extended file, 9 closing a boundary) */
enum { KindU = 0, KindN = 1, KindT = 2, KindR = 3 };

/* whether a node of the kind has an unknown U and no tangential condition:
   a given flux or a convective wall */
inline bool FluxKind(int k)
{
    return k == KindN || k == KindR;
}

/* the condition a physical group of curves names: "U=expr", "dU/dN=expr"
   or "dU/dT=expr"; a dU/dN linear in U, "dU/dN = h*(Uref - U)" in any such
   form, is a convective wall (KindR) */
struct Cond {
    int kind;
    Expr e;
    std::string name;
    long line; /* of its name in the file */
};

/* the longest physical name Gmsh keeps: it cuts a longer one there */
const size_t GmshNameLimit = 128;

/* a physical point named "U = value": the node it marks and the value of
   U there, the anchor of a dU/dT run with no U curve at either end */
struct Anchor {
    int node;  /* index into the node list */
    long phys; /* its physical group */
    long line; /* of its element in the file */
    Cond c;
};

/* a node's coordinates */
struct Node {
    double x, y, z;
};

/* a physical point named "Q = value": a point source of that strength at
   its node, and a physical surface named "f = value", the source density */
struct Source {
    double x, y, q;
    std::string name;
    long line; /* of its element in the file */
};

/* a line element of two nodes (indices into the node list), its physical
   group and the line of the file that gave it */
struct Elem {
    int a, b;
    long phys;
    long line;
    long id;
    long curve; /* the curve of the geometry it meshes, 0 when the file does not say */
};

/* a curve of the geometry in no physical group, which Gmsh lists (format
   4.1) but does not mesh into the file, and the places of its ends */
struct Loose {
    long curve;
    std::vector<Node> ends;
};

/* what the mesh file holds for kavor-mesh */
struct Mesh {
    Lines src;
    std::vector<Node> node;
    std::vector<long> tag;         /* the file's tag of each node */
    std::vector<Elem> el;          /* the line elements in file order */
    std::map<long, Cond> cond;     /* the condition of each physical group of curves */
    std::vector<Loose> loose;      /* the curves in no physical group */
    std::vector<Anchor> anchor;    /* the physical points named U = value */
    std::vector<Source> source;    /* the physical points named Q = value */
    bool density = false;          /* a physical surface named f = value: */
    double f = 0;                  /* its value */
    int listed = 0;                /* the file lists every curve of the geometry (4.1's $Entities) */
};

/* reads the mesh file; fails on anything it cannot take */
void ReadMsh(const char *name, Mesh &m);

/* reads the mesh file already loaded into m.src */
void ParseMsh(Mesh &m);

/* --- boundary.cpp: closed boundaries and their nodes, corners split and
   dU/dT runs fixed */

/* a boundary node as KAVOR takes it: coordinates, class and given value,
   and the physical group of the element (or part of one) that ends at it,
   which mostly gives its condition too */
struct Bnode {
    double x, y;
    int kind;
    double v;
    long phys;
    double v2; /* a convective node's Uref (v its h) */
};

/* the boundaries, exterior first, each in the direction of its first
   element; at a corner (two curves or two physical groups meet, or the
   boundary turns), split tells whether a second node is added there;
   corners counts the nodes so added.  A dU/dT run that follows a dU/dN
   side starts at a U node fixed from its far end or a physical point; one
   with U at neither end fails, and so does an exterior boundary without U */
std::vector<std::vector<Bnode>> MakeBoundaries(const Mesh &m, int split, int *corners);

/* the fraction of the next element by which the second node of a corner
   is moved along it */
extern const double SplitFraction;

/* where (x, y) lies against the boundaries: 1 inside the region, 0 on a
   boundary (within the model's resolution), -1 outside it or in a hole */
int WhereIs(const std::vector<std::vector<Bnode>> &b, double x, double y);

#endif
