/* test_checks.cpp: the checks at the routines' doors are compiled in where
 * the tests run; a routine called against one ends the process, naming the
 * file and line, the condition and what it wanted
 */
#include <gtest/gtest.h>

#include <functional>

#include "base/rows.h"
#include "base/threads.h"

static void NoChunk(void *, long, int) {}
static void NoDone(void *, long) {}

TEST(Checks, ACallAgainstItsDoorEndsTheProcess)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    static char row[RowBytes(17)];
    static const double v[17] = {};
    const struct {
        std::function<void()> call;
        const char *said; /* extended regular expression */
    } cases[] = {
        {[] { FormatRow(row, v, 17); }, "base/rows\\.cpp:[0-9]+: check failed: n >= 1 && n <= 16: a row of 1 to 16 values\n"},
        {[] { FormatRow(row, v, 0); }, "base/rows\\.cpp:[0-9]+: check failed: n >= 1 && n <= 16: a row of 1 to 16 values\n"},
        {[] { RunWaves(3, 0, NoChunk, NoDone, nullptr); },
         "base/threads\\.cpp:[0-9]+: check failed: wave >= 1 && nchunk >= 0: a wave of one chunk or more\n"},
    };
    for (const auto &c : cases)
        EXPECT_DEATH(c.call(), c.said) << "expected: " << c.said;
    /* at the edge of the door the call goes through */
    EXPECT_EQ(FormatRow(row, v, 16), 16 + 15 + 2); /* "0 0 ... 0\r\n" */
}
