// The rectangle [-1.5, 1.5] x [-1, 1] with a circular hole of radius 0.4
// at the origin, and u = x^2 - y^2 + 0.3 x y (r^2 (cos 2t + 0.15 sin 2t)
// in polar coordinates).  U is given on the bottom and the left side.
// With T = 1, dU/dT is given on the right side (drawn upwards, along the
// boundary) and on the top (drawn left to right, against it), and on two
// quarters of the hole, one drawn counter-clockwise and one clockwise;
// dU/dN on the other two.  With T = 0 those curves give dU/dN instead.
// The hole's dU/dT half lies between two dU/dN quarters, so it fixes U
// only up to a constant: the point (0.4, 0) at its end gives U.
// Elements of about H on every curve.
DefineConstant[ H = 0.1, T = 1 ];
Point(1) = {-1.5, -1, 0};
Point(2) = {1.5, -1, 0};
Point(3) = {1.5, 1, 0};
Point(4) = {-1.5, 1, 0};
Point(5) = {0, 0, 0};
Point(6) = {0.4, 0, 0};
Point(7) = {0, 0.4, 0};
Point(8) = {-0.4, 0, 0};
Point(9) = {0, -0.4, 0};
Line(1) = {1, 2};
Line(2) = {2, 3};
Line(3) = {4, 3};
Line(4) = {4, 1};
Circle(5) = {6, 5, 7};
Circle(6) = {8, 5, 7};
Circle(7) = {8, 5, 9};
Circle(8) = {9, 5, 6};
Transfinite Curve{1, 3} = Round(3 / H) + 1;
Transfinite Curve{2, 4} = Round(2 / H) + 1;
Transfinite Curve{5:8} = Round(0.6 / H) + 1;
Physical Curve("U=x^2-y^2+0.3*x*y") = {1, 4};
If (T)
  Physical Curve("dU/dN=-2*r*(cos(2*theta)+0.15*sin(2*theta))") = {7, 8};
  Physical Curve("dU/dT=-2*y+0.45") = {2};
  Physical Curve("dU/dT=2*x+0.3") = {3};
  Physical Curve("dU/dT=r*(0.3*cos(2*theta)-2*sin(2*theta))") = {5};
  Physical Curve("dU/dT=r*(2*sin(2*theta)-0.3*cos(2*theta))") = {6};
  Physical Point("U=x^2-y^2+0.3*x*y") = {6};
Else
  Physical Curve("dU/dN=2*x+0.3*y") = {2};
  Physical Curve("dU/dN=-2*y+0.3*x") = {3};
  Physical Curve("dU/dN=-2*r*(cos(2*theta)+0.15*sin(2*theta))") = {5:8};
EndIf
