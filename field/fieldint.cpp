/* fieldint.cpp: the four element weights at an interior point and their
 * gradients, from one closed-form evaluation.
 *
 * The weights come from the same code as ElementIntegrals and agree with it
 * bit for bit; the derivatives reuse its square root, two logarithms and two
 * arctangents and need no further ones.  As there, degenerate positions are
 * left to IEEE infinities and NaN, with no branch: in line with the element,
 * outside it, every result is finite and equal to its limit.
 */
#include "field/fieldint.h"

#include "solver/terms.h"

/* G1, G2, H1, H2 of the element (x1,y1)-(x2,y2) at (x,y) and their x- and
   y-derivatives */
void FieldIntegrals(double x, double y, double x1, double y1, double x2,
                    double y2, double *G1, double *G1x, double *G1y,
                    double *G2, double *G2x, double *G2y, double *H1,
                    double *H1x, double *H1y, double *H2, double *H2x,
                    double *H2y)
{
    typedef Lanes<1>::D V;
    ElementConst e;
    NodeView<V> n1, n2;
    ElementView<V> w;
    Gradients<V> d;
    V px = {x}, py = {y}, g1, g2, h1, h2;
    ComputeElement(x1, y1, x2, y2, &e);
    ViewNodeGrad(px, py, x1, y1, &n1);
    ViewNodeGrad(px, py, x2, y2, &n2);
    ViewElement(&e, &n1, &n2, &w);
    WeightsFrom(&e, &n1, &n2, &w, &g1, &g2, &h1, &h2);
    GradientsFrom(&e, &n1, &n2, &w, &d);
    *G1 = g1[0], *G2 = g2[0], *H1 = h1[0], *H2 = h2[0];
    *G1x = d.G1x[0], *G1y = d.G1y[0], *G2x = d.G2x[0], *G2y = d.G2y[0];
    *H1x = d.H1x[0], *H1y = d.H1y[0], *H2x = d.H2x[0], *H2y = d.H2y[0];
}
