/* mesh_read.cpp: libFuzzer target of kavor-mesh's reader: the input is a
 * mesh file, read as kavor-mesh reads it and chained into boundaries with
 * and without split corners, and its nodes and midpoints of elements placed
 * against the boundaries as listed points are.  A failure, which ends kavor-mesh with its
 * message, ends only the one input here (the fuzzer's build throws from
 * Fail); what the sanitizers and the asserted invariants catch is a fault.
 */
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "mesh/mesh.h"

/* the boundaries of one side of the option --no-split */
static void Boundaries(const Mesh &m, int split)
{
    int corners = 0;
    try {
        std::vector<std::vector<Bnode>> b = MakeBoundaries(m, split, &corners);
        for (const auto &r : b)
            assert(r.size() >= 3);
        /* listed points: the first nodes of each boundary and the
           midpoints of their elements */
        for (const auto &r : b)
            for (size_t i = 0; i < r.size() && i < 32; i++) {
                const Bnode &p = r[i], &q = r[(i + 1) % r.size()];
                assert(WhereIs(b, p.x, p.y) == 0);
                (void)WhereIs(b, 0.5 * (p.x + q.x), 0.5 * (p.y + q.y));
            }
    } catch (const MeshFailure &) {
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Mesh m;
    m.src.name = "fuzz.msh";
    m.src.text.assign((const char *)data, size);
    try {
        ParseMsh(m);
    } catch (const MeshFailure &) {
        return 0;
    }
    Boundaries(m, 1);
    Boundaries(m, 0);
    return 0;
}
