/* triangulate.cpp: the region cut into triangles that reach its boundary.
 *
 * The points are the evaluated interior points with their U and the
 * boundary nodes with the U of the results table; the boundary's elements
 * are constraints, so no triangle crosses them.  The constrained Delaunay
 * triangulation of CGAL gives the triangles; with exact predicates it
 * stays sound on the many collinear and cocircular points of a grid, and
 * crossing constraints of a hand-made file are split rather than fatal.
 * A triangle lies in the region when an odd number of boundaries must be
 * crossed to reach it from outside: holes are crossed twice.
 */
#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <deque>
#include <utility>

#include "plot/plot.h"

typedef CGAL::Exact_predicates_inexact_constructions_kernel K;
typedef CGAL::Triangulation_vertex_base_with_info_2<double, K> Vb;
typedef CGAL::Triangulation_face_base_with_info_2<int, K> Fi; /* crossings from outside */
typedef CGAL::Constrained_triangulation_face_base_2<K, Fi> Fb;
typedef CGAL::Triangulation_data_structure_2<Vb, Fb> Tds;
typedef CGAL::Constrained_Delaunay_triangulation_2<K, Tds, CGAL::Exact_predicates_tag> Cdt;

/* the number of constraints crossed from outside to each face: a search
   that spreads over unconstrained edges at one count and across a
   constraint to the next */
static void Nest(Cdt &c)
{
    for (Cdt::Face_handle f : c.all_face_handles())
        f->info() = -1;
    std::deque<std::pair<Cdt::Face_handle, int>> next{{c.infinite_face(), 0}};
    while (!next.empty()) {
        std::deque<Cdt::Face_handle> same{next.front().first};
        int n = next.front().second;
        next.pop_front();
        while (!same.empty()) {
            Cdt::Face_handle f = same.front();
            same.pop_front();
            if (f->info() != -1)
                continue;
            f->info() = n;
            for (int i = 0; i < 3; i++) {
                Cdt::Face_handle g = f->neighbor(i);
                if (g->info() != -1)
                    continue;
                if (c.is_constrained(Cdt::Edge(f, i)))
                    next.push_back({g, n + 1});
                else
                    same.push_back(g);
            }
        }
    }
}

std::vector<Tri> Triangulate(const std::vector<Ring> &r, const std::vector<Vel> &v)
{
    Cdt c;
    std::vector<std::pair<K::Point_2, double>> p;
    p.reserve(v.size());
    for (const Vel &a : v)
        p.push_back({K::Point_2(a.x, a.y), a.U});
    c.insert(p.begin(), p.end());
    /* the nodes after the rows, so that a node that is also a row keeps
       the U of the table */
    for (const Ring &g : r) {
        std::vector<Cdt::Vertex_handle> h;
        Cdt::Face_handle hint;
        for (size_t j = 0; j < g.p.size(); j++) {
            h.push_back(c.insert(K::Point_2(g.p[j].x, g.p[j].y), hint));
            h.back()->info() = g.U[j];
            hint = h.back()->face();
        }
        for (size_t j = 0; j < h.size(); j++)
            if (h[j] != h[(j + 1) % h.size()])
                c.insert_constraint(h[j], h[(j + 1) % h.size()]);
    }
    Nest(c);
    std::vector<Tri> t;
    for (Cdt::Face_handle f : c.finite_face_handles()) {
        if (f->info() % 2 != 1)
            continue;
        Tri a;
        for (int k = 0; k < 3; k++) {
            const K::Point_2 &q = f->vertex(k)->point();
            a.p[k] = Pt{q.x(), q.y()};
            a.u[k] = f->vertex(k)->info();
        }
        t.push_back(a);
    }
    return t;
}
