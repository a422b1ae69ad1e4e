// The annulus 1 < r < 2 with u = ln r: U given on the outer circle, dU/dN
// = -1 on the inner one (its normal points out of the region, towards the
// centre).  N elements per quarter circle.
DefineConstant[ N = 8 ];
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
Physical Curve("U=log(sqrt(x^2+y^2))") = {1:4};
Physical Curve("dU/dN=-1") = {5:8};
