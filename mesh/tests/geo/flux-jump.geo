// The unit square with u = x^2 - y^2: U given on x = 0 and y = 1, dU/dN
// given on y = 0 (0) and x = 1 (2), so that the given flux jumps from 0
// to 2 at the corner (1, 0).  N elements per side.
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
Physical Curve("U=-y^2") = {4};
Physical Curve("U=x^2-1") = {3};
Physical Curve("dU/dN=0") = {1};
Physical Curve("dU/dN=2") = {2};
