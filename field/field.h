/* field.h: potential and velocity inside the region */
#ifndef KAVOR_FIELD_H
#define KAVOR_FIELD_H

struct Run;

/* the code of the field's working blocks: the cells of the region
   (field/region.h) and the fast evaluation's points, trees and sums */
enum { CodeFieldWork = 830 };

/* how the field's sums are taken: by the method that suits the size, or
   the one named */
enum FieldMethod { FieldAuto, FieldDirect, FieldFast };

/* FieldAuto sums directly while the points taken times the nodes are at
   most FastPairs, and by the fast multipole evaluation (solver/fmm.h)
   beyond: there the direct sums take a second or more on one core, and the
   fast evaluation is as fast or faster at every size measured, 4 times at
   1000 nodes and some 100 times at 32,000 (kavor_bench --parts fmm) */
const double FastPairs = 1e8;

/* the relative tolerance of the fast evaluation */
const double FastTolerance = 1e-12;

/* the method of the name "direct" or "fast"; -1 for any other text */
int FieldMethodOf(const char *text);

/* evaluates the listed internal points or the grid and writes the velocity
   file; does nothing when the input asked for neither.  After a fast
   evaluation a line on R->Out tells its largest difference from the direct
   sums at 64 of its points. */
void EvaluateField(Run *R, const char *name, int method = FieldAuto);

/* U and its gradient at the n points x, y from the boundary solution, the
   same values the velocity file shows for the same points and method; NaN
   where a point lies outside the region or at a node */
void FieldPoints(Run *R, long n, const double *x, const double *y, double *U, double *Ux, double *Uy,
                 int method = FieldAuto);

/* the grid of about n points: spacing h = sqrt(Anet / n) over the
   boundaries' extents, Nx columns Xg and Ny rows Yg counted and placed by
   repeated addition from Xmin and Ymin, Ing and Ug zero; ends the run
   (code 820) when it cannot be counted */
void MakeGrid(Run *R, int n);

/* 1 if (x, y) lies inside the exterior boundary and inside no hole; the
   plain form over every boundary, which the cells of field/region.h,
   through which the evaluation takes its points, are held to */
int InsideRegion(Run *R, double x, double y);

/* 1 if (x, y) is a boundary node, or closer to one than the model's
   resolution, where the field has no value; the plain form over every
   node, as InsideRegion */
int AtNode(Run *R, double x, double y);

/* U and its gradient at (x, y) from the boundary solution; it stays here,
   though only the tests and the benchmark call it, as the one way into the
   lane loops at a single point, which they hold to the literal form */
void FieldAt(Run *R, double x, double y, double *U, double *Ux, double *Uy);

/* counts the grid positions from lo to hi at spacing h by repeated addition;
   ends the run when h does not advance or the count passes 2147483647 */
int GridCount(Run *R, double lo, double hi, double h);

#endif
