/* field.h: potential and velocity inside the region */
#ifndef KAVOR_FIELD_H
#define KAVOR_FIELD_H

struct Run;

/* evaluates the listed internal points or the grid and writes the velocity
   file; does nothing when the input asked for neither */
void EvaluateField(Run *R, const char *name);

/* U and its gradient at the n points x, y from the boundary solution, the
   same values the velocity file shows; NaN where a point lies outside the
   region or at a node */
void FieldPoints(Run *R, long n, const double *x, const double *y, double *U, double *Ux, double *Uy);

/* the grid of about n points: spacing h = sqrt(Anet / n) over the
   boundaries' extents, Nx columns Xg and Ny rows Yg counted and placed by
   repeated addition from Xmin and Ymin, Ing and Ug zero; ends the run
   (code 820) when it cannot be counted */
void MakeGrid(Run *R, int n);

/* 1 if (x, y) lies inside the exterior boundary and inside no hole */
int InsideRegion(Run *R, double x, double y);

/* 1 if (x, y) is a boundary node, or closer to one than the model's
   resolution, where the field has no value */
int AtNode(Run *R, double x, double y);

/* U and its gradient at (x, y) from the boundary solution; it stays here,
   though only the tests and the benchmark call it, as the one way into the
   lane loops at a single point, which they hold to the literal form */
void FieldAt(Run *R, double x, double y, double *U, double *Ux, double *Uy);

/* counts the grid positions from lo to hi at spacing h by repeated addition;
   ends the run when h does not advance or the count passes 2147483647 */
int GridCount(Run *R, double lo, double hi, double h);

#endif
