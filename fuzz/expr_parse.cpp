/* expr_parse.cpp: libFuzzer target of kavor-mesh's expressions: the first
 * sixteen bytes give a point (x, y), the rest is the text.  The text is
 * compiled; a refusal must name a character of the text or the one after
 * it, and an expression must evaluate there and at a few fixed points
 * (the origin, where theta and log meet their special cases, among them).
 */
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mesh/mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    double x = 0.5, y = -0.25;
    if (size >= 16) {
        std::memcpy(&x, data, 8);
        std::memcpy(&y, data + 8, 8);
        data += 16, size -= 16;
    }
    std::string text((const char *)data, size);
    Expr e;
    std::string err = ParseExpr(text, e);
    if (!err.empty()) {
        size_t at = err.rfind(" at character ");
        assert(at != std::string::npos);
        long c = std::atol(err.c_str() + at + 14);
        assert(c >= 1 && (size_t)c <= text.size() + 1);
        return 0;
    }
    assert(!e.code.empty());
    const double pts[][2] = {{x, y}, {0, 0}, {-1, 0}, {-0.0, -0.0}, {1e100, -1e-100}};
    for (const auto &p : pts)
        (void)EvalExpr(e, p[0], p[1]);
    return 0;
}
