// A channel -3 < x < 3, -1.5 < y < 1.5 round a cylinder of radius 0.5 at
// the origin, with the stream function of uniform flow past the cylinder,
// u = y (1 - 0.25 / r^2): U given on the walls, dU/dN on the inlet and
// outlet, dU/dT = 0 on the cylinder.  About N elements per unit length.
DefineConstant[ N = 8 ];
h = 1 / N;
Point(1) = {-3, -1.5, 0, h};
Point(2) = {3, -1.5, 0, h};
Point(3) = {3, 1.5, 0, h};
Point(4) = {-3, 1.5, 0, h};
Point(5) = {0, 0, 0, h};
Point(6) = {0.5, 0, 0, h / 2};
Point(7) = {-0.5, 0, 0, h / 2};
Line(1) = {1, 2};
Line(2) = {2, 3};
Line(3) = {3, 4};
Line(4) = {4, 1};
Circle(5) = {6, 5, 7};
Circle(6) = {7, 5, 6};
Physical Curve("U = y*(1 - 0.25/(x^2 + y^2))") = {1, 3};
Physical Curve("dU/dN = 0.5*x*y/(x^2 + y^2)^2") = {2};
Physical Curve("dU/dN = -0.5*x*y/(x^2 + y^2)^2") = {4};
Physical Curve("dU/dT=0") = {5, 6};
