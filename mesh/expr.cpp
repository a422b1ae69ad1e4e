/* expr.cpp: expressions in x and y, compiled once and evaluated at every
 * node.
 *
 * expr  = term { (+|-) term }
 * term  = unary { (*|/) unary }
 * unary = (+|-) unary | power
 * power = atom [ ^ unary ]        (so -x^2 is -(x^2) and 2^-1 is 0.5,
 *                                  and a^b^c is a^(b^c))
 * atom  = number | x | y | r | theta | pi | e | name ( expr )
 *       | name2 ( expr , expr ) | ( expr )
 *
 * r and theta are the polar coordinates, hypot(x, y) and atan2(y, x); the
 * functions of two arguments are atan2, hypot, min and max.  Blanks may
 * stand between any two parts.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mesh/mesh.h"

enum { OpNum, OpX, OpY, OpR, OpTheta, OpAdd, OpSub, OpMul, OpDiv, OpPow, OpAtan2, OpHypot, OpMin, OpMax, OpNeg,
       OpU, OpFn };

/* the functions of one argument, in the order of their step numbers after
   OpFn */
static const char *const Fn[] = {"sin", "cos", "tan", "exp", "log", "sqrt", "sinh", "cosh", "tanh", "atan", "abs"};
static const int Nfn = sizeof Fn / sizeof Fn[0];

/* the functions of two arguments, in the order of their step numbers from
   OpAtan2 */
static const char *const Fn2[] = {"atan2", "hypot", "min", "max"};
static const int Nfn2 = sizeof Fn2 / sizeof Fn2[0];

/* a bound on the nesting of parentheses, signs and powers, so that no text
   exhausts the parser's stack */
static const int MaxDepth = 200;

struct Parser {
    const std::string &s;
    size_t i;
    int depth;
    Expr &e;
    std::string err;
    bool withU; /* U may stand in it: the right side of a convective wall's dU/dN */
};

static void Skip(Parser &p)
{
    while (p.i < p.s.size() && (p.s[p.i] == ' ' || p.s[p.i] == '\t'))
        p.i++;
}

/* the length of the UTF-8 character at s[i], 0 when it is not one */
static size_t CharLength(const std::string &s, size_t i)
{
    unsigned char c = (unsigned char)s[i];
    size_t n = c < 0x80 ? 1 : c >= 0xc2 && c < 0xe0 ? 2 : c >= 0xe0 && c < 0xf0 ? 3 : c >= 0xf0 && c < 0xf5 ? 4 : 0;
    for (size_t k = 1; k < n; k++)
        if (i + k >= s.size() || ((unsigned char)s[i + k] & 0xc0) != 0x80)
            return 0;
    return n;
}

/* notes the first fault, at the place of the character it is found at,
   counted in characters, not bytes */
static int Fails(Parser &p, const std::string &what)
{
    if (p.err.empty()) {
        size_t at = 1;
        for (size_t k = 0; k < p.i && k < p.s.size(); k++)
            at += ((unsigned char)p.s[k] & 0xc0) != 0x80;
        p.err = what + " at character " + std::to_string(at);
    }
    return 0;
}

static void Emit(Parser &p, int k, double v = 0)
{
    p.e.code.push_back(Op{k, v});
}

static int Sum(Parser &p);
static int Unary(Parser &p);

/* a decimal number: digits with an optional point, an optional exponent */
static int Number(Parser &p)
{
    size_t j = p.i, n = p.s.size();
    while (j < n && std::isdigit((unsigned char)p.s[j]))
        j++;
    if (j < n && p.s[j] == '.')
        j++;
    while (j < n && std::isdigit((unsigned char)p.s[j]))
        j++;
    if (j == p.i + 1 && p.s[p.i] == '.')
        return Fails(p, "a point without digits");
    if (j < n && (p.s[j] == 'e' || p.s[j] == 'E')) {
        size_t k = j + 1;
        if (k < n && (p.s[k] == '+' || p.s[k] == '-'))
            k++;
        if (k < n && std::isdigit((unsigned char)p.s[k])) {
            while (k < n && std::isdigit((unsigned char)p.s[k]))
                k++;
            j = k;
        }
    }
    std::string t = p.s.substr(p.i, j - p.i);
    double v = std::strtod(t.c_str(), nullptr);
    if (!std::isfinite(v))
        return Fails(p, "a number too large");
    Emit(p, OpNum, v);
    p.i = j;
    return 1;
}

/* n expressions separated by commas in parentheses, the first one under
   p.i */
static int Group(Parser &p, int n = 1)
{
    for (int k = 0; k < n; k++) {
        p.i++;
        if (!Sum(p))
            return 0;
        Skip(p);
        char want = k + 1 < n ? ',' : ')';
        if (p.i == p.s.size() || p.s[p.i] != want)
            return Fails(p, std::string("expected ") + want);
    }
    p.i++;
    return 1;
}

/* the arguments of the function w, n of them, and the step that applies it */
static int Call(Parser &p, const std::string &w, int n, int op)
{
    Skip(p);
    if (p.i == p.s.size() || p.s[p.i] != '(')
        return Fails(p, "expected ( after " + w);
    if (!Group(p, n))
        return 0;
    Emit(p, op);
    return 1;
}

static int Atom(Parser &p)
{
    Skip(p);
    if (p.i == p.s.size())
        return Fails(p, "expected a number, x, y, a function or ( but the text ends");
    char c = p.s[p.i];
    if (std::isdigit((unsigned char)c) || c == '.')
        return Number(p);
    if (c == '(')
        return Group(p);
    if (!std::isalpha((unsigned char)c)) {
        /* the whole character, or the byte when it starts none */
        size_t n = CharLength(p.s, p.i);
        if (n)
            return Fails(p, "unexpected '" + p.s.substr(p.i, n) + "'");
        char b[40];
        std::snprintf(b, sizeof b, "unexpected byte 0x%02X, not UTF-8 text", (unsigned char)c);
        return Fails(p, b);
    }
    size_t j = p.i;
    while (j < p.s.size() && (std::isalnum((unsigned char)p.s[j]) || p.s[j] == '_'))
        j++;
    std::string w = p.s.substr(p.i, j - p.i);
    static const struct {
        const char *w;
        int k;
        double v;
    } names[] = {{"x", OpX, 0}, {"y", OpY, 0}, {"r", OpR, 0}, {"theta", OpTheta, 0},
                 {"pi", OpNum, 3.141592653589793}, {"e", OpNum, 2.718281828459045}};
    for (const auto &n : names)
        if (w == n.w) {
            Emit(p, n.k, n.v);
            p.i = j;
            return 1;
        }
    if (w == "U" && p.withU) {
        Emit(p, OpU);
        p.i = j;
        return 1;
    }
    p.i = j;
    for (int f = 0; f < Nfn; f++)
        if (w == Fn[f])
            return Call(p, w, 1, OpFn + f);
    for (int f = 0; f < Nfn2; f++)
        if (w == Fn2[f])
            return Call(p, w, 2, OpAtan2 + f);
    p.i -= w.size();
    return Fails(p, "unknown name '" + w + "'");
}

static int Power(Parser &p)
{
    if (!Atom(p))
        return 0;
    Skip(p);
    if (p.i < p.s.size() && p.s[p.i] == '^') {
        p.i++;
        if (!Unary(p))
            return 0;
        Emit(p, OpPow);
    }
    return 1;
}

static int Unary(Parser &p)
{
    if (++p.depth > MaxDepth)
        return Fails(p, "nested too deeply");
    Skip(p);
    int r;
    if (p.i < p.s.size() && (p.s[p.i] == '-' || p.s[p.i] == '+')) {
        char c = p.s[p.i++];
        r = Unary(p);
        if (r && c == '-')
            Emit(p, OpNeg);
    } else {
        r = Power(p);
    }
    p.depth--;
    return r;
}

static int Product(Parser &p)
{
    if (!Unary(p))
        return 0;
    for (;;) {
        Skip(p);
        if (p.i == p.s.size() || (p.s[p.i] != '*' && p.s[p.i] != '/'))
            return 1;
        char c = p.s[p.i++];
        if (!Unary(p))
            return 0;
        Emit(p, c == '*' ? OpMul : OpDiv);
    }
}

static int Sum(Parser &p)
{
    if (++p.depth > MaxDepth)
        return Fails(p, "nested too deeply");
    int r = Product(p);
    while (r) {
        Skip(p);
        if (p.i == p.s.size() || (p.s[p.i] != '+' && p.s[p.i] != '-'))
            break;
        char c = p.s[p.i++];
        r = Product(p);
        if (r)
            Emit(p, c == '+' ? OpAdd : OpSub);
    }
    p.depth--;
    return r;
}

std::string ParseExpr(const std::string &text, Expr &e, bool withU)
{
    e.code.clear();
    Parser p{text, 0, 0, e, "", withU};
    if (Sum(p)) {
        Skip(p);
        if (p.i < text.size())
            Fails(p, text[p.i] == ')' ? "unmatched )" : "expected an operator");
    }
    return p.err;
}

static double Apply(int f, double a)
{
    switch (f) {
    case 0: return std::sin(a);
    case 1: return std::cos(a);
    case 2: return std::tan(a);
    case 3: return std::exp(a);
    case 4: return std::log(a);
    case 5: return std::sqrt(a);
    case 6: return std::sinh(a);
    case 7: return std::cosh(a);
    case 8: return std::tanh(a);
    case 9: return std::atan(a);
    default: return std::fabs(a);
    }
}

/* a binary step on a and b */
static double Apply2(int k, double a, double b)
{
    switch (k) {
    case OpAdd: return a + b;
    case OpSub: return a - b;
    case OpMul: return a * b;
    case OpDiv: return a / b;
    /* a NaN argument gives NaN, so that it is reported, not hidden: pow
       gives 1 for 1^NaN and NaN^0, min and max the other argument */
    case OpPow: return a != a || b != b ? a + b : std::pow(a, b);
    case OpAtan2: return std::atan2(a, b);
    case OpHypot: return std::hypot(a, b);
    case OpMin: return a != a || b != b ? a + b : std::min(a, b);
    default: return a != a || b != b ? a + b : std::max(a, b);
    }
}

int DegreeInU(const Expr &e)
{
    std::vector<int> st; /* the degree of each value on the stack: 0, 1, or 2 for none */
    for (const Op &o : e.code) {
        switch (o.k) {
        case OpU: st.push_back(1); break;
        case OpNum: case OpX: case OpY: case OpR: case OpTheta: st.push_back(0); break;
        case OpNeg: break;
        case OpAdd: case OpSub: case OpMul: case OpDiv: case OpPow: case OpAtan2: case OpHypot: case OpMin:
        case OpMax: {
            int b = st.back();
            st.pop_back();
            int &a = st.back();
            if (o.k == OpAdd || o.k == OpSub)
                a = std::max(a, b);
            else if (o.k == OpMul)
                a = std::min(a + b, 2);
            else if (o.k == OpDiv)
                a = b ? 2 : a;
            else
                a = a || b ? 2 : 0;
            break;
        }
        default: st.back() = st.back() ? 2 : 0;
        }
    }
    return st.back();
}

bool ExprConstant(const Expr &e)
{
    for (const Op &o : e.code)
        if (o.k == OpX || o.k == OpY || o.k == OpR || o.k == OpTheta || o.k == OpU)
            return false;
    return true;
}

void EvalLinear(const Expr &e, double x, double y, double *a, double *b)
{
    /* each value as v + c U; an expression of degree 1 in U (DegreeInU)
       multiplies and divides such values only by values without U, and
       takes functions of those alone */
    std::vector<double> v, c;
    v.reserve(e.code.size()), c.reserve(e.code.size());
    for (const Op &o : e.code) {
        switch (o.k) {
        case OpU: v.push_back(0), c.push_back(1); break;
        case OpNum: v.push_back(o.v), c.push_back(0); break;
        case OpX: v.push_back(x), c.push_back(0); break;
        case OpY: v.push_back(y), c.push_back(0); break;
        case OpR: v.push_back(std::hypot(x, y)), c.push_back(0); break;
        case OpTheta: v.push_back(std::atan2(y, x)), c.push_back(0); break;
        case OpNeg: v.back() = -v.back(), c.back() = -c.back(); break;
        case OpAdd: case OpSub: case OpMul: case OpDiv: case OpPow: case OpAtan2: case OpHypot: case OpMin:
        case OpMax: {
            double vb = v.back(), cb = c.back();
            v.pop_back(), c.pop_back();
            double &va = v.back(), &ca = c.back();
            if (o.k == OpAdd || o.k == OpSub)
                ca = o.k == OpAdd ? ca + cb : ca - cb;
            else if (o.k == OpMul)
                ca = ca * vb + va * cb;
            else if (o.k == OpDiv)
                ca = ca / vb;
            va = Apply2(o.k, va, vb);
            break;
        }
        default: v.back() = Apply(o.k - OpFn, v.back());
        }
    }
    *a = v.back(), *b = c.back();
}

double EvalExpr(const Expr &e, double x, double y)
{
    std::vector<double> st;
    st.reserve(e.code.size());
    for (const Op &o : e.code) {
        switch (o.k) {
        case OpNum: st.push_back(o.v); break;
        case OpX: st.push_back(x); break;
        case OpY: st.push_back(y); break;
        case OpR: st.push_back(std::hypot(x, y)); break;
        case OpTheta: st.push_back(std::atan2(y, x)); break;
        case OpNeg: st.back() = -st.back(); break;
        case OpAdd: case OpSub: case OpMul: case OpDiv: case OpPow: case OpAtan2: case OpHypot: case OpMin:
        case OpMax: {
            double b = st.back();
            st.pop_back();
            st.back() = Apply2(o.k, st.back(), b);
            break;
        }
        default: st.back() = Apply(o.k - OpFn, st.back());
        }
    }
    return st.back();
}
