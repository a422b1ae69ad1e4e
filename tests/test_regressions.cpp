/* test_regressions.cpp: every input that made the fuzzer find a fault ends
 * as it is meant to: with its exit code and its last message, finite
 * numbers in every file, and no report of the sanitizers
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "harness.h"

/* 1 when the text holds "nan" or "inf" in any case */
static bool NonFinite(std::string s)
{
    for (char &c : s)
        c = (char)std::tolower((unsigned char)c);
    return s.find("nan") != std::string::npos || s.find("inf") != std::string::npos;
}

/* the expected end of each file of fuzz/regressions: the exit code, and the
   end of standard error (from the fatal error's first line, or after the
   last progress counter of a completed run) */
static const struct {
    const char *name;
    int rc;
    const char *tail;
} Expected[] = {
    {"field-point-next-to-a-node.dat", 0, "for velocity vectors run QM4 KAVOR.QM4\n"},
    {"huge-coordinate.dat", 1, "\nFatal Error Code: 1102\nscan error on Xb,Yb,Bc,Ub at line 3\n"},
    {"huge-value.dat", 1, "\nFatal Error Code: 1102\nscan error on Xb,Yb,Bc,Ub at line 3\n"},
    {"node-repeated-in-a-boundary.dat", 1,
     "\nFatal Error Code: 1232\nboundary 1 point 4 and boundary 1 point 7 are coincident\n"},
    {"node-shared-by-two-boundaries.dat", 1,
     "\nFatal Error Code: 1232\nboundary 1 point 3 and boundary 2 point 3 are coincident\n"},
    {"nodes-closer-than-resolution.dat", 1,
     "\nFatal Error Code: 1232\nboundary 1 point 1 and boundary 1 point 2 are coincident\n"},
    {"self-crossing-exterior.dat", 1,
     "\nFatal Error Code: 1232\nboundary 1 point 3 and boundary 1 point 4 are coincident\n"},
    {"tiny-coordinate.dat", 1, "\nFatal Error Code: 1102\nscan error on Xb,Yb,Bc,Ub at line 7\n"},
};

/* the end of a run's standard error that Expected pins */
static std::string Tail(const std::string &err, int rc)
{
    if (rc == 1) {
        size_t at = err.rfind("\nFatal Error Code: ");
        return at == std::string::npos ? err : err.substr(at);
    }
    size_t at = err.rfind('\r');
    return at == std::string::npos ? err : err.substr(at + 1);
}

TEST(FuzzRegressions, EveryInputEndsAsPinned)
{
    std::vector<std::string> names = DirFiles(KAVOR_REGRESSIONS), pinned;
    for (auto &e : Expected)
        pinned.push_back(e.name);
    std::sort(pinned.begin(), pinned.end());
    ASSERT_EQ(names, pinned) << "every regression input needs its expected end here";
    for (auto &e : Expected) {
        Scratch d;
        Outcome r = d.Kavor({std::string(KAVOR_REGRESSIONS) + "/" + e.name});
        EXPECT_EQ(r.rc, e.rc) << e.name << "\n" << r.err;
        EXPECT_EQ(Tail(r.err, r.rc), e.tail) << e.name;
        if (r.rc == 0) {
            for (const auto &f : d.Files())
                EXPECT_FALSE(NonFinite(d.Read(f))) << e.name << ": " << f;
        }
        EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << e.name << "\n" << r.err;
        EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << e.name << "\n" << r.err;
    }
}
