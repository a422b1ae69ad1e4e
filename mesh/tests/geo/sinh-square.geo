// The unit square with u = sinh(pi x) cos(pi y) / sinh(pi): U given on
// x = 0 and x = 1, dU/dN = 0 on y = 0 and y = 1.  N elements per side.
DefineConstant[ N = 25 ];
Point(1) = {0, 0, 0};
Point(2) = {1, 0, 0};
Point(3) = {1, 1, 0};
Point(4) = {0, 1, 0};
Line(1) = {1, 2};
Line(2) = {2, 3};
Line(3) = {3, 4};
Line(4) = {4, 1};
Transfinite Curve{1:4} = N + 1;
Physical Curve("U=0") = {4};
Physical Curve("U=sinh(pi*x)*cos(pi*y)/sinh(pi)") = {2};
Physical Curve("dU/dN=0") = {1, 3};
