/* polygon.cpp: point-in-polygon test by crossings of a ray towards +x */
#include "input/input.h"

/* 1 if (x, y) is inside the closed polygon X, Y of n vertices, else 0 */
int PointInPolygon(const double *X, const double *Y, int n, double x, double y)
{
    int count = 0;
    for (int i = 0, j = n - 1; i < n; j = i++)
        count += RayCrosses(X[j], Y[j], X[i], Y[i], x, y);
    return count % 2;
}
