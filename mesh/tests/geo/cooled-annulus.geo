// The annulus 1 < r < 2 held at U = 1 on its hole and cooled through its
// outer wall by air at Uref = 0, dU/dN = 2*(0 - U) written as -2*U: U = 1 +
// B ln r, B = -2 / (1/2 + 2 ln 2).  A well of strength -1 at (1.5, 0) and a
// density f = 0.5 added to it: U = 1 + B' ln r - f r^2/4 + the well's own
// potential and its image terms are not in closed form, so the test with
// the well compares against a fine run instead.  N elements per quarter.
DefineConstant[ N = 8, WELL = 0 ];
Point(1) = {0, 0, 0};
Point(2) = {2, 0, 0};
Point(3) = {0, 2, 0};
Point(4) = {-2, 0, 0};
Point(5) = {0, -2, 0};
Point(6) = {1, 0, 0};
Point(7) = {0, 1, 0};
Point(8) = {-1, 0, 0};
Point(9) = {0, -1, 0};
Circle(1) = {2, 1, 3};
Circle(2) = {3, 1, 4};
Circle(3) = {4, 1, 5};
Circle(4) = {5, 1, 2};
Circle(5) = {6, 1, 7};
Circle(6) = {7, 1, 8};
Circle(7) = {8, 1, 9};
Circle(8) = {9, 1, 6};
Transfinite Curve{1:8} = N + 1;
Physical Curve("dU/dN = -2*U") = {1:4};
Physical Curve("U=1") = {5:8};
If (WELL)
  Point(10) = {0, 1.5, 0};
  Curve Loop(1) = {1:4};
  Curve Loop(2) = {5:8};
  Plane Surface(1) = {1, 2};
  Point{10} In Surface{1};
  Physical Point("Q = -1") = {10};
  Physical Surface("f = 0.5") = {1};
EndIf
