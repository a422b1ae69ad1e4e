/* test_short_elements.cpp: the element weights and a boundary solution
 * where one element is short beside the distance at which it is seen,
 * against values computed once in 80- and 50-digit arithmetic
 * (tools/element_table.py, tools/short_element_solution.py) and stored
 * here: the rounding stays at the level of the element's own size for L/R
 * from 1 down to 1e-12, where the literal grouping of the closed form loses
 * a factor R/L; and the degenerate positions keep their values.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "bench/yardstick.h"
#include "harness.h"
#include "model/model.h"
#include "solver/assemble.h"
#include "solver/system.h"
#include "solver/solve.h"

namespace {

/* a point, an element and its weights G1, G2, H1, H2 at the point */
struct WeightRow {
    // Only failure messages and nothing else read name, so a mislabelled row can never fail a test
    // by itself.
    const char *name;
    // x, y is the point, (x1, y1) to (x2, y2) the element, and w holds G1, G2, H1, H2 in the order
    // of the four out-pointers the element functions fill. The coordinates are hex literals, so
    // each loads to one exact double with no decimal rounding.
    double x, y, x1, y1, x2, y2, w[4];
};

/* the element of length L from (0.3, 0.7) in the direction (0.6, 0.8), seen
   from distance 3 of its middle along its line (beyond either end), across
   it and obliquely; then points exactly in line and on the element */
const WeightRow WEIGHTS[] = {
    {"along L/R=1e-0", 0x1.3333333333333p+1, 0x1.c000000000001p+1, 0x1.3333333333333p-2, 0x1.6666666666666p-1, 0x1.cccccccccccccp-1, 0x1.8000000000000p+0, -0.57490574480639367, -0.51903781524200676, -2.2541058311865554e-18, -2.8211994242427266e-18},
    {"behind L/R=1e-0", -0x1.3333333333332p+0, -0x1.4cccccccccccep+0, 0x1.3333333333333p-2, 0x1.6666666666666p-1, 0x1.cccccccccccccp-1, 0x1.8000000000000p+0, -0.51903781524200676, -0.57490574480639356, 8.4635982727281873e-18, 6.7623174935596731e-18},
    {"across L/R=1e-0", -0x1.ccccccccccccep+0, 0x1.7333333333333p+1, 0x1.3333333333333p-2, 0x1.6666666666666p-1, 0x1.cccccccccccccp-1, 0x1.8000000000000p+0, -0.55160192012496401, -0.55160192012496401, -0.16514867741462683, -0.16514867741462683},
    {"oblique L/R=1e-0", 0x1.1c46ad89491b6p+1, 0x1.cfecc3813967fp+1, 0x1.3333333333333p-2, 0x1.6666666666666p-1, 0x1.cccccccccccccp-1, 0x1.8000000000000p+0, -0.57485384429108288, -0.51914024308728324, -0.011062899717080217, -0.013837351461342903},
    {"along L/R=1e-2", 0x1.0d2f1a9fbe76cp+1, 0x1.8d4fdf3b645a2p+1, 0x1.3333333333333p-2, 0x1.6666666666666p-1, 0x1.395810624dd2fp-2, 0x1.6a7ef9db22d0ep-1, -0.0054958369078447989, -0.0054902813492028199, -1.4786566977815314e-19, -1.4819462584493227e-19},
    {"behind L/R=1e-2", -0x1.7f3b645a1cac0p+0, -0x1.b22d0e560418bp+0, 0x1.3333333333333p-2, 0x1.6666666666666p-1, 0x1.395810624dd2fp-2, 0x1.6a7ef9db22d0ep-1, -0.0054902813492028199, -0.0054958369078447989, 1.7289373015242095e-19, 1.7250994807451197e-19},
    {"across L/R=1e-2", -0x1.0c6a7ef9db22ep+1, 0x1.4083126e978d4p+1, 0x1.3333333333333p-2, 0x1.6666666666666p-1, 0x1.395810624dd2fp-2, 0x1.6a7ef9db22d0ep-1, -0.0054930637581534396, -0.0054930637581534396, -0.0016666651234593635, -0.0016666651234593635},
    {"oblique L/R=1e-2", 0x1.ec8529eba8bdep+0, 0x1.9d3ca2bc9dc20p+1, 0x1.3333333333333p-2, 0x1.6666666666666p-1, 0x1.395810624dd2fp-2, 0x1.6a7ef9db22d0ep-1, -0.005495829593824512, -0.0054902887120813976, -0.00012093407928732366, -0.00012120240921597283},
    {"along L/R=1e-4", 0x1.0ccdc8754f377p+1, 0x1.8cce1c58255b1p+1, 0x1.3333333333333p-2, 0x1.6666666666666p-1, 0x1.3342edbb59ddcp-2, 0x1.6670e2c12ad81p-1, -5.493089220885632e-05, -5.4930336653300734e-05, -3.7027376833372668e-18, -3.7028199673111675e-18},
    {"behind L/R=1e-4", -0x1.7ffe08aefb2aap+0, -0x1.b330941c8216ep+0, 0x1.3333333333333p-2, 0x1.6666666666666p-1, 0x1.3342edbb59ddcp-2, 0x1.6670e2c12ad81p-1, -5.4930336653300734e-05, -5.493089220885632e-05, 3.7026966078266405e-18, 3.7026143265940307e-18},
    {"across L/R=1e-4", -0x1.0ccbd1244a623p+1, 0x1.40014f8b588e3p+1, 0x1.3333333333333p-2, 0x1.6666666666666p-1, 0x1.3342edbb59ddcp-2, 0x1.6670e2c12ad81p-1, -5.4930614435708155e-05, -5.4930614435708155e-05, -1.6666666665119768e-05, -1.6666666665119768e-05},
    {"oblique L/R=1e-4", 0x1.ebc28596ca3f4p+0, 0x1.9cbadfd95ec2fp+1, 0x1.3333333333333p-2, 0x1.6666666666666p-1, 0x1.3342edbb59ddcp-2, 0x1.6670e2c12ad81p-1, -5.4930891475039457e-05, -5.4930337387166447e-05, -1.210665687055604e-06, -1.2106925199599784e-06},
    {"along L/R=1e-6", 0x1.0ccccf510b8b4p+1, 0x1.8cccd027cb203p+1, 0x1.3333333333333p-2, 0x1.6666666666666p-1, 0x1.33335b771f1b5p-2, 0x1.6666813e59012p-1, -5.4930617212762597e-07, -5.4930611657207041e-07, -2.9605944034639965e-23, -2.9605950613739371e-23},
    {"behind L/R=1e-6", -0x1.7ffffaf78282fp+0, -0x1.b3332c7d368cap+0, 0x1.3333333333333p-2, 0x1.6666666666666p-1, 0x1.33335b771f1b5p-2, 0x1.6666813e59012p-1, -5.4930611657207041e-07, -5.4930617212762597e-07, 1.973730040915958e-23, 1.9737296023093309e-23},
    {"across L/R=1e-6", -0x1.0cccca488e0e6p+1, 0x1.4000035afe535p+1, 0x1.3333333333333p-2, 0x1.6666666666666p-1, 0x1.33335b771f1b5p-2, 0x1.6666813e59012p-1, -5.4930614434985291e-07, -5.4930614434985291e-07, -1.6666666667145771e-07, -1.6666666667145771e-07},
    {"oblique L/R=1e-6", 0x1.ebc0934e42e6fp+0, 0x1.9cb993a904881p+1, 0x1.3333333333333p-2, 0x1.6666666666666p-1, 0x1.33335b771f1b5p-2, 0x1.6666813e59012p-1, -5.493061720542419e-07, -5.493061166454546e-07, -1.2106789690407596e-08, -1.2106792373698033e-08},
    {"along L/R=1e-8", 0x1.0cccccd33e114p+1, 0x1.8cccccd563d2dp+1, 0x1.3333333333333p-2, 0x1.6666666666666p-1, 0x1.3333339a477aap-2, 0x1.666666ab1e960p-1, -5.4930614432270217e-09, -5.4930614376714666e-09, -1.9737298183239161e-25, -1.9737298227099823e-25},
    {"behind L/R=1e-8", -0x1.7ffffff31d770p+0, -0x1.b333332205276p+0, 0x1.3333333333333p-2, 0x1.6666666666666p-1, 0x1.3333339a477aap-2, 0x1.666666ab1e960p-1, -5.4930614376714657e-09, -5.4930614432270217e-09, 1.9737298227099828e-25, 1.9737298183239165e-25},
    {"across L/R=1e-8", -0x1.0cccccc65b886p+1, 0x1.400000089705fp+1, 0x1.3333333333333p-2, 0x1.6666666666666p-1, 0x1.3333339a477aap-2, 0x1.666666ab1e960p-1, -5.4930614404492441e-09, -5.4930614404492441e-09, -1.6666666657894069e-09, -1.6666666657894069e-09},
    {"oblique L/R=1e-8", 0x1.ebc08e52a7f2ep+0, 0x1.9cb990569d3abp+1, 0x1.3333333333333p-2, 0x1.6666666666666p-1, 0x1.3333339a477aap-2, 0x1.666666ab1e960p-1, -5.4930614432196829e-09, -5.4930614376788045e-09, -1.210679101191541e-10, -1.2106791038748314e-10},
    {"along L/R=1e-10", 0x1.0cccccccdd4aep+1, 0x1.8ccccccce2ca6p+1, 0x1.3333333333333p-2, 0x1.6666666666666p-1, 0x1.333333343b153p-2, 0x1.6666666716526p-1, -5.4930618978662682e-11, -5.4930618978107127e-11, -3.4540274734718216e-27, -3.4540274735485774e-27},
    {"behind L/R=1e-10", -0x1.7fffffffdf03bp+0, -0x1.b333333307385p+0, 0x1.3333333333333p-2, 0x1.6666666666666p-1, 0x1.333333343b153p-2, 0x1.6666666716526p-1, -5.4930618978107127e-11, -5.4930618978662682e-11, 2.2204462329955144e-27, 2.2204462329461712e-27},
    {"across L/R=1e-10", -0x1.0cccccccbc4ecp+1, 0x1.4000000015fd8p+1, 0x1.3333333333333p-2, 0x1.6666666666666p-1, 0x1.333333343b153p-2, 0x1.6666666716526p-1, -5.4930618978384911e-11, -5.4930618978384911e-11, -1.6666668045672847e-11, -1.6666668045672847e-11},
    {"oblique L/R=1e-10", 0x1.ebc08e45e6663p+0, 0x1.9cb9904e1c324p+1, 0x1.3333333333333p-2, 0x1.6666666666666p-1, 0x1.333333343b153p-2, 0x1.6666666716526p-1, -5.4930618978661945e-11, -5.4930618978107857e-11, -1.2106792033290562e-12, -1.2106792033558891e-12},
    {"along L/R=1e-12", 0x1.0cccccccccf70p+1, 0x1.8ccccccccd052p+1, 0x1.3333333333333p-2, 0x1.6666666666666p-1, 0x1.3333333335d6cp-2, 0x1.666666666828cp-1, -5.4932448535374701e-13, -5.4932448535369147e-13, -1.4803467924536405e-29, -1.4803467924539695e-29},
    {"behind L/R=1e-12", -0x1.7fffffffffab8p+0, -0x1.b333333332c2cp+0, 0x1.3333333333333p-2, 0x1.6666666666666p-1, 0x1.3333333335d6cp-2, 0x1.666666666828cp-1, -5.4932448535369147e-13, -5.4932448535374711e-13, 2.4672446540899486e-29, 2.4672446540894004e-29},
    {"across L/R=1e-12", -0x1.0ccccccccca2ap+1, 0x1.4000000000384p+1, 0x1.3333333333333p-2, 0x1.6666666666666p-1, 0x1.3333333335d6cp-2, 0x1.666666666828cp-1, -5.4932448535371924e-13, -5.4932448535371924e-13, -1.6667223157185163e-13, -1.6667223157185163e-13},
    {"oblique L/R=1e-12", 0x1.ebc08e45c5be6p+0, 0x1.9cb9904e066d0p+1, 0x1.3333333333333p-2, 0x1.6666666666666p-1, 0x1.3333333335d6cp-2, 0x1.666666666828cp-1, -5.4932448535374691e-13, -5.4932448535369147e-13, -1.2107195270568109e-14, -1.2107195270570793e-14},
    {"in line, outside, L=2", 0x1.0000000000000p+2, 0x1.0000000000000p+1, 0x1.0000000000000p+0, 0x1.0000000000000p+1, 0x1.8000000000000p+1, 0x1.0000000000000p+1, -0.82395921650108228, -0.47187764950324679, 0, 0},
    {"on the element, L=2", 0x1.8000000000000p+0, 0x1.0000000000000p+1, 0x1.0000000000000p+0, 0x1.0000000000000p+1, 0x1.8000000000000p+1, 0x1.0000000000000p+1, 1.3251777681841337, 0.41319815993359249, -2.3561944901923448, -0.78539816339744828},
    {"in line, outside, L=9.31323e-10", 0x1.0000000000000p+2, 0x1.0000000000000p+1, 0x1.0000000000000p+0, 0x1.0000000000000p+1, 0x1.0000000400000p+0, 0x1.0000000000000p+1, -5.1158121254510686e-10, -5.1158121249692007e-10, 0, 0},
    {"on the element, L=9.31323e-10", 0x1.0000000100000p+0, 0x1.0000000000000p+1, 0x1.0000000000000p+0, 0x1.0000000000000p+1, 0x1.0000000400000p+0, 0x1.0000000000000p+1, 1.0623010045635718e-08, 1.0198336447259364e-08, -2.3561944901923448, -0.78539816339744828},
};

/* an input and the high-precision solution of its discrete system: dU/dN
   where U is given, U where dU/dN is given, node by node */
struct SolutionRow {
    const char *name, *lines;
    // want has one value per node, in node order. SolutionError divides by each entry, so a zero
    // entry there would give an infinite or NaN relative error.
    std::vector<double> want;
};

// There are two rows. allowed[] in SolutionWithAShortElement holds one bound per row, indexed by k
// in this same order, so a new row needs a new bound too.
const SolutionRow SOLUTIONS[] = {
    {"four nodes, one element 1e-8 of the longest", "0.0 0.0 0 0.0\n1.0 0.0 1 0.25\n1.0 1.0 0 0.3\n0.99999999 1.0 4 -0.25\n",
     {-0.16833703301720582, 0.36943446220338805, 0.30100899366513617, 0.29999999865878052}},
    {"27 nodes, one element 2e-6 of the longest", "1.0 0.0 0 1.3\n0.9999999999998832 4.833219467061032e-07 1 2.2999999999990304\n0.970941817426052 0.23931566428755774 0 1.1767385708810254\n0.8854560256532099 0.4647231720437685 0 0.8337015544271189\n0.7485107481711011 0.6631226582407952 1 0.4656265849619764\n0.5680647467311559 0.8229838658936564 0 -0.1841854630231887\n0.35460488704253557 0.9350162426854148 0 -0.6421292820583404\n0.120536680255323 0.992708874098054 1 -1.905722630775507\n-0.12053668025532288 0.992708874098054 0 -1.007102821502649\n-0.35460488704253545 0.9350162426854148 0 -0.8548922142838619\n-0.5680647467311557 0.8229838658936565 1 -0.8796291981044184\n-0.7485107481711012 0.6631226582407952 0 -0.10401654419600714\n-0.8854560256532096 0.46472317204376906 0 0.30242793903519183\n-0.970941817426052 0.23931566428755768 1 1.4796295060786042\n-1.0 -3.216245299353273e-16 0 0.7\n-0.9709418174260521 -0.23931566428755743 0 0.5941734804253946\n-0.8854560256532101 -0.46472317204376806 1 0.8704926857663503\n-0.7485107481711013 -0.663122658240795 0 -0.10401654419600673\n-0.5680647467311559 -0.8229838658936564 0 -0.5250243110618822\n-0.3546048870425359 -0.9350162426854147 1 -1.6034029624549622\n-0.12053668025532357 -0.992708874098054 0 -1.007102821502649\n0.1205366802553232 -0.992708874098054 0 -0.9347808133494551\n0.35460488704253557 -0.9350162426854148 1 -1.3906400302294415\n0.5680647467311548 -0.822983865893657 0 -0.18418546302319141\n0.7485107481711007 -0.6631226582407955 0 0.34508990470665235\n0.88545602565321 -0.4647231720437684 1 1.4017663011582753\n0.970941817426052 -0.2393156642875578 3 1.1767385708810254\n",
     {2.3400020799124959, 1.2999999178719515, 2.0839604725379215, 1.4139023447873234, 0.34476148477012752, -0.54426837168576747, -1.4132840922861201, -0.93224173257885445, -2.0051535638523923, -1.6211945528153282, -0.52404354439905909, 0.015045655977622174, 0.88818246172223458, 0.59194722286520474, 1.7258442349472454, 1.5005624491458891, 0.3010235777833799, 0.023026156252686465, -0.8934197754777744, -0.85290035657485064, -2.0033121149853024, -1.9306801731880758, -0.64019084342977484, -0.55180798873164461, 0.47331319601753913, 0.83214241813152789, 2.0811681501689709}},
};

/* the largest error of the weights of f over the table, in units of 2^-52
   (the point is 3 from the element: the weights' scale is 1) */
double WorstWeightError(ElementFn *f)
{
    // worst starts at 0, so the result is never negative.
    double worst = 0;
    for (const WeightRow &r : WEIGHTS) {
        double w[4];
        // f is called through the ElementFn pointer with the same arguments the tests give
        // ElementIntegrals, so both forms are judged on the same four outputs.
        f(r.x, r.y, r.x1, r.y1, r.x2, r.y2, &w[0], &w[1], &w[2], &w[3]);
        // The error is absolute, divided by DBL_EPSILON = 2^-52. An error of 2.2e-16 counts as
        // about 1 unit, whether the weight is near 1 or near 5e-13.
        for (int i = 0; i < 4; i++)
            worst = std::fmax(worst, std::fabs(w[i] - r.w[i]) / DBL_EPSILON);
    }
    // std::fmax returns the non-NaN argument, so a NaN weight from f would leave worst unchanged.
    return worst;
}

/* the largest componentwise relative error of the loaded model's solution */
double SolutionError(const SolutionRow &s)
{
    // worst starts at 0 and only grows through fmax.
    double worst = 0;
    // The loop runs over TheRun->Nb nodes. The test asserts Nb equals want.size() before calling,
    // so s.want[l] stays in range.
    for (int l = 0; l < TheRun->Nb; l++) {
        // A node with Bc % 3 == 0 has U given, so its unknown is dU/dN. Any other code reads U.
        // This matches the order in which want was stored.
        double got = TheRun->Bc[l] % 3 == 0 ? TheRun->dUdN[l] : TheRun->Ub[l];
        // The error is relative per node. For example, got 1.0000001 against want 1 gives 1e-7.
        worst = std::fmax(worst, std::fabs(got - s.want[l]) / std::fabs(s.want[l]));
    }
    // The result is the largest relative error over all nodes, not a norm.
    return worst;
}

} // namespace

// Every row is checked against an absolute bound of 16 * DBL_EPSILON, about 3.6e-15, the same for
// every row whatever its weights' size.
TEST(ShortElements, WeightsAtEveryLengthAndPosition)
{
    // All 32 rows are checked, degenerate ones included.
    for (const WeightRow &r : WEIGHTS) {
        double w[4];
        // ElementIntegrals writes its four weights through the pointers in the same order as r.w.
        ElementIntegrals(r.x, r.y, r.x1, r.y1, r.x2, r.y2, &w[0], &w[1], &w[2], &w[3]);
        // EXPECT_NEAR lets the loop go on after a miss, so every failing row and weight is
        // reported.
        for (int i = 0; i < 4; i++)
            EXPECT_NEAR(w[i], r.w[i], 16 * DBL_EPSILON) << r.name << ", weight " << i;
    }
    // Each value is the worst error over the whole table in 2^-52 units. A literal value above 1e9
    // means some row is off by more than about 2.2e-7.
    double now = WorstWeightError(ElementIntegrals), literal = WorstWeightError(LiteralElementIntegrals);
    // RecordProperty adds the value to the test's XML report. With %.2g, a worst of 3.5 is
    // recorded as "3.5".
    RecordProperty("weights_worst_eps", Format("%.2g", now));
    // The literal form's worst is recorded next to the current form's, so both show in the report.
    RecordProperty("literal_weights_worst_eps", Format("%.2g", literal));
    /* the table does tell the forms apart */
    EXPECT_GT(literal, 1e9);
}

// Only rows whose point and both ends share one exact y are used. In this table that is the last
// four rows: in line or on the element, at L=2 and L=9.31323e-10.
TEST(ShortElements, DegeneratePositionsAsBefore)
{
    // The loop walks the whole table but skips the rows off the common line.
    for (const WeightRow &r : WEIGHTS) {
        // This is exact double comparison, so a point off the line by one ulp is skipped, not
        // tested.
        if (r.y != r.y1 || r.y1 != r.y2)
            continue;
        // w holds the current form's weights and t the literal form's, at the same arguments.
        double w[4], t[4];
        // The current form is evaluated first, at the table's own point.
        ElementIntegrals(r.x, r.y, r.x1, r.y1, r.x2, r.y2, &w[0], &w[1], &w[2], &w[3]);
        // The literal form is then evaluated at the same point, for the exact comparison below.
        LiteralElementIntegrals(r.x, r.y, r.x1, r.y1, r.x2, r.y2, &t[0], &t[1], &t[2], &t[3]);
        /* the angle exactly 0 in line outside the element, exactly pi on it:
           the double layer exactly as in the literal form */
        EXPECT_EQ(w[2], t[2]) << r.name;
        // Exact equality, with no tolerance, for the second double-layer weight too.
        EXPECT_EQ(w[3], t[3]) << r.name;
        // The table is checked as well as the literal form, so the two forms cannot pass by
        // agreeing on a common value the table does not hold.
        EXPECT_EQ(w[2], r.w[2]) << r.name;
        // Same exact check against the table for the second double-layer weight.
        EXPECT_EQ(w[3], r.w[3]) << r.name;
        /* at either node: NaN throughout */
        for (double x : {r.x1, r.x2}) {
            // The point is placed on each end node in turn: x is x1 or x2, with the line's common
            // y.
            ElementIntegrals(x, r.y, r.x1, r.y1, r.x2, r.y2, &w[0], &w[1], &w[2], &w[3]);
            // All four weights must be NaN. A finite value in any one of them fails.
            for (int i = 0; i < 4; i++)
                EXPECT_TRUE(std::isnan(w[i])) << r.name << ", at a node, weight " << i;
        }
    }
}

// Each input is solved twice: once by SolveModel, once by running the system steps by hand with
// AssembleInfluencePlain. Both solutions are compared with the stored high-precision solution.
TEST(ShortElements, SolutionWithAShortElement)
{
    /* measured: 5e-16 and 6e-13, where the literal form gives 1.5e-8 and
       3e-8 */
    const double allowed[] = {5e-14, 5e-11};
    int k = 0;
    // Rows run in table order, matching allowed[] entry for entry.
    for (const SolutionRow &s : SOLUTIONS) {
        // SCOPED_TRACE adds the row's name to every failure raised in this pass of the loop.
        SCOPED_TRACE(s.name);
        // The header gives the node count and 0. For the four-node row the text starts "short
        // element\n4 0\n", then its four lines.
        std::string in = "short element\n" + std::to_string(s.want.size()) + " 0\n" + s.lines;
        // The first load feeds the SolveModel pass.
        LoadModel(in);
        // This guards SolutionError's indexing of want, and ASSERT stops the test before that
        // indexing on a mismatch.
        ASSERT_EQ(TheRun->Nb, (int)s.want.size());
        // SolveModel is called with no path here, unlike the rounding test, which passes an output
        // file.
        SolveModel();
        // now is taken before the reload, from the first solve's values.
        double now = SolutionError(s);
        // The same text is loaded again, so the hand-run pass starts from the same input as the
        // first.
        LoadModel(in);
        // Stdout is captured from here on for the hand-run steps.
        testing::internal::CaptureStdout();
        // Stderr is captured as well, alongside stdout.
        testing::internal::CaptureStderr();
        // The steps run in this order: allocate, open the system, assemble with the plain
        // influence routine, arrange, solve, distribute, free.
        AllocSystem(TheRun, true);
        // sys is a local System filled by OpenSystem and released by FreeSystem below.
        System sys;
        // OpenSystem fills sys from TheRun before the assembly step.
        OpenSystem(TheRun, &sys);
        // AssembleInfluencePlain is the assembly this second pass measures, in place of the one
        // SolveModel uses.
        AssembleInfluencePlain(TheRun);
        // ArrangeSystem runs after assembly and before the linear solve.
        ArrangeSystem(TheRun, &sys);
        // SolveLinear works on TheRun's Amat, Bvec and Svec arrays, with Neq equations.
        SolveLinear(TheRun, TheRun->Amat, TheRun->Bvec, TheRun->Svec, TheRun->Neq);
        // DistributeSolution is the last step before the system is freed and SolutionError reads
        // TheRun.
        DistributeSolution(TheRun, &sys);
        // FreeSystem releases sys before the capture ends.
        FreeSystem(&sys);
        // GetCapturedStderr ends the stderr capture, and the returned text is discarded.
        testing::internal::GetCapturedStderr();
        // GetCapturedStdout ends the stdout capture in the same way.
        testing::internal::GetCapturedStdout();
        // literal is read after the hand-run steps, from TheRun's per-node arrays.
        double literal = SolutionError(s);
        // For row 0, now must be below 5e-14. For row 1 it must be below 5e-11.
        EXPECT_LT(now, allowed[k]);
        // The literal result must be more than 100 times worse, for example above 5e-12 for row 0.
        // This shows the inputs really separate the two assemblies.
        EXPECT_GT(literal, 100 * allowed[k]);
        // The names carry k, giving solution_error_0 and solution_error_1 in the report.
        RecordProperty("solution_error_" + std::to_string(k), Format("%.2g", now));
        // k++ sits in the second call, so it advances once per row, after both names are built.
        RecordProperty("literal_solution_error_" + std::to_string(k++), Format("%.2g", literal));
    }
}
