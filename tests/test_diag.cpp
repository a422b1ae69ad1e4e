/* test_diag.cpp: number formats, progress labels, memory accounting */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/diag.h"
#include "harness.h"

// Each expected text has its exponent widened to at least three digits, and the width counts those
// digits. For example, 1 under %10.2lE is " 1.00E+000", exactly 10 characters, so only one blank
// pads it. Infinity comes out as INF under %lG.
TEST(Format, ExponentsHaveThreeDigits)
{
    struct {
        const char *fmt;
        double v;
        const char *want;
    } cases[] = {
        {"%10.2lE", 1, " 1.00E+000"},
        {"%10.2lE", -0.5, "-5.00E-001"},
        {"%10.2lE", 0, " 0.00E+000"},
        {"%10.2lE", 1e100, " 1.00E+100"},
        {"%10.2lE", -1.5e-300, "-1.50E-300"},
        {"%.9lG", 0.00001, "1E-005"},
        {"%.9lG", 0.1, "0.1"},
        {"%.9lG", 1234567890123.0, "1.23456789E+012"},
        {"%lG", 123456789, "1.23457E+008"},
        {"%lG", 2.5, "2.5"},
        {"%lG", -1e-5, "-1E-005"},
        {"%-12lE|", 1, "1.000000E+000|"},
        {"%013.3E", -2, "-002.000E+000"},
        {"%lG", 1.0 / 0.0, "INF"},
    };
    // The format is streamed with each failure so the failing case can be told apart.
    for (auto &c : cases)
        EXPECT_EQ(Format(c.fmt, c.v), c.want) << c.fmt;
}

TEST(Format, IntegersStringsAndText)
{
    // Widths, left justification and %% behave as in printf: -7L in %5li takes three leading
    // blanks, and 3 in %-4i takes three trailing ones.
    EXPECT_EQ(Format("%li|%5li|%-4i|%u|%lu%%", 42L, -7L, 3, 9u, 12UL), "42|   -7|3   |9|12%");
    EXPECT_EQ(Format("[%s] %.2s", "abc", "xyz"), "[abc] xy");
    /* strings of any length in full, fields padded past any buffer */
    const std::string text(5000, 't');
    // A 5000-character argument must come back whole, with nothing cut off at any internal buffer
    // size.
    EXPECT_EQ(Format("<%s>", text.c_str()), "<" + text + ">");
    // With zero padding the sign goes first: -3 in %070i is '-', 68 zeros and '3', 70 characters
    // in all.
    EXPECT_EQ(Format("%-70s|%70li|%070i", "a", 5L, -3),
              "a" + std::string(69, ' ') + "|" + std::string(69, ' ') + "5|-" + std::string(68, '0') + "3");
}

/* printf's text of a real, its exponent widened to three digits before the
   field is padded with blanks to the width */
static std::string PrintfReal(const char *conv, int width, double v)
{
    char b[128];
    std::snprintf(b, sizeof b, conv, v);
    std::string s = b;
    // The exponent digits start two past 'E', after its sign; INF and NAN contain no 'E' and are
    // left alone.
    size_t e = s.find('E');
    if (e != std::string::npos) {
        size_t d = e + 2, n = s.size() - d;
        // A two-digit exponent such as "E+05" gets one zero inserted to make "E+005"; three-digit
        // ones like E+308 are kept as they are.
        if (n < 3)
            s.insert(d, 3 - n, '0');
    }
    // Padding is applied only after widening, because printf would count the narrower exponent;
    // with width 0 nothing is inserted.
    if (s.size() < (size_t)width)
        s.insert(0, (size_t)width - s.size(), ' ');
    return s;
}

/* every conversion of the program's formats against printf, at the edges */
TEST(Format, TheProgramsConversionsAsPrintf)
{
    // The values sit where rounding carries into a new digit, such as 9.995 at two decimals and
    // 999999.5 at six digits. They also cover where %G changes form, 1e-4 against 9.99999e-5, and
    // the ends of the double range: subnormal, both infinities and NaN.
    const double reals[] = {0.0, -0.0, 1, -1, 0.5, 0.125, 9.995, -9.9951, 99999.95, 999999.5, 123456, 1234567,
                            1e-4, 9.99999e-5, 1e-5, 0.1, 1.0 / 3, 999999999.5, 1e9, 123456789012.0, 1e99, 1e100,
                            -1e-100, 1e-99, DBL_MAX, -DBL_MAX, DBL_MIN, DBL_TRUE_MIN, HUGE_VAL, -HUGE_VAL, NAN};
    const struct {
        const char *conv, *plain; /* the program's conversion; printf's without the width */
        int width;
    } rconv[] = {{"%10.2lE", "%.2E", 10}, {"%lG", "%G", 0}, {"%.9lG", "%.9G", 0}, {"%.9G", "%.9G", 0}};
    for (auto &c : rconv)
        for (double v : reals)
            EXPECT_EQ(Format(c.conv, v), PrintfReal(c.plain, c.width, v)) << c.conv << " " << v;

    char b[128];
    // The values include the int and long extremes, so the widest negative numbers and %3li's
    // padding of short ones are both exercised.
    const long longs[] = {0, 1, -1, 7, -7, 99, 100, 999, -999, 1000, -12345, INT_MAX, INT_MIN, LONG_MAX, LONG_MIN};
    for (const char *conv : {"%li", "%3li"})
        for (long v : longs) {
            std::snprintf(b, sizeof b, conv, v);
            EXPECT_EQ(Format(conv, v), b) << conv << " " << v;
        }
    for (int v : {0, 1, -1, 1230, INT_MAX, INT_MIN}) {
        std::snprintf(b, sizeof b, "%i", v);
        EXPECT_EQ(Format("%i", v), b) << v;
    }
    for (unsigned v : {0u, 8u, 24u, UINT_MAX}) {
        std::snprintf(b, sizeof b, "%u", v);
        EXPECT_EQ(Format("%u", v), b) << v;
    }
    // UINT_MAX + 1 checks that %lu carries values past 32 bits.
    for (unsigned long v : {0ul, 1ul, 1023ul, (unsigned long)UINT_MAX + 1, ULONG_MAX}) {
        std::snprintf(b, sizeof b, "%lu", v);
        EXPECT_EQ(Format("%lu", v), b) << v;
    }
    for (char v : {'*', ' ', 'a'}) {
        std::snprintf(b, sizeof b, "%c", v);
        EXPECT_EQ(Format("%c", v), b);
    }
    const std::string long127(127, 'x');
    // The 127-character string just fits the 128-byte buffer with its terminator.
    for (const char *v : {"", "KAVOR.V2D", "d:\\path\\file.ext", long127.c_str()}) {
        std::snprintf(b, sizeof b, "%s", v);
        EXPECT_EQ(Format("%s", v), b);
    }
    EXPECT_EQ(Format("net area is less than 1%% of the outer boundary"),
              "net area is less than 1% of the outer boundary");
    // The unrecognised %a is copied as text and no argument is read for it.
    EXPECT_EQ(Format("%a", 1.0), "%a"); /* not a conversion of the program: kept as text */
}

TEST(Format, FilesGetCarriageReturns)
{
    FILE *f = std::tmpfile();
    // Each "\n" written through Fprint reaches the file as "\r\n".
    Fprint(f, "a %lG\nb\n", 1e-5);
    std::rewind(f);
    char buf[64] = {0};
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buf, n), "a 1E-005\r\nb\r\n");
}

// The output is read back through a temporary file, at most 255 bytes of it.
static std::string LabelOf(const char *label)
{
    FILE *f = std::tmpfile();
    PrintLabel(f, "%s", label);
    std::rewind(f);
    char buf[256] = {0};
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    return std::string(buf, n);
}

TEST(PrintLabel, DotLeaderEndsAtColumn51)
{
    // The dot leader ends at column 51: 25 characters of label, a blank, 24 dots and a blank make
    // 51.
    EXPECT_EQ(LabelOf("number of boundary points"), "number of boundary points " + std::string(24, '.') + " ");
    EXPECT_EQ(LabelOf("x"), "x " + std::string(48, '.') + " ");
    std::string l48(48, 'a'), l49(49, 'b'), l60(60, 'c');
    EXPECT_EQ(LabelOf(l48.c_str()), l48 + " . ");
    // From 49 characters on, no dots fit, and the label is followed by two blanks even when it
    // runs past 51.
    EXPECT_EQ(LabelOf(l49.c_str()), l49 + "  ");
    EXPECT_EQ(LabelOf(l60.c_str()), l60 + "  ");
    EXPECT_EQ(LabelOf("").size(), 51u);
}

TEST(Memory, KilobytesRoundUp)
{
    EXPECT_EQ(KBytes(0), 0u);
    // Sizes round up to whole kilobytes: 1025 bytes gives 2.
    EXPECT_EQ(KBytes(1), 1u);
    EXPECT_EQ(KBytes(1024), 1u);
    EXPECT_EQ(KBytes(1025), 2u);
    EXPECT_EQ(KBytes(5ull << 40), 5ull << 30); /* beyond 32 bits */
}

TEST(Memory, AllocationIsCountedAndStaysCounted)
{
    uint64_t before = TheRun->Nbytes;
    double *d = (double *)AllocArray(TheRun, 1, 1000, sizeof(double));
    // The count is elements times size, 1000 × 8 = 8000.
    EXPECT_EQ(TheRun->Nbytes - before, 8000u);
    FreeArray(TheRun, d);
    // FreeArray leaves the byte count where it was.
    EXPECT_EQ(TheRun->Nbytes - before, 8000u);
}

TEST(Memory, ScratchGivenBackLeavesTheCount)
{
    uint64_t before = TheRun->Nbytes;
    int *t = (int *)AllocArray(TheRun, 1230, 300, sizeof(int));
    EXPECT_EQ(TheRun->Nbytes - before, 1200u);
    // FreeScratch takes back its 300 × 4 = 1200 bytes, given the same count and size.
    FreeScratch(TheRun, t, 300, sizeof(int));
    EXPECT_EQ(TheRun->Nbytes, before);
}

TEST(Memory, FailedAllocationNamesItsBlock)
{
#ifdef KAVOR_SANITIZE
    GTEST_SKIP() << "AddressSanitizer ends a request of 2^47 bytes itself";
#endif
    // The request is 2^44 × 8 = 2^47 bytes, and the message shows the code, the count, the size
    // and their product.
    EXPECT_THAT(FatalOf([&] { AllocArray(TheRun, 1086, (size_t)1 << 44, 8); }),
                testing::ContainsRegex(
                    "^\nFatal Error Code: 1086\ncan't allocate memory \\[17592186044416x8=140737488355328\\]\n$"));
}
