// Flow past two cylinders in a channel, for kavor-mesh: the geometry of
// cylinders.dat drawn in Gmsh.  U is the stream function: U = 0 on the
// bottom wall, U = 4 on the top wall, uniform flow in and out (dU/dN = 0
// on the left and right sides); each cylinder is a streamline (dU/dT = 0
// all around it).  Mesh it with
//   gmsh -1 cylinders.geo -format msh41 -o cylinders.msh
// and set the element size with -setnumber h 0.1 (default 0.25).
DefineConstant[ h = 0.25 ];

// the channel 0..12 x 0..4
Point(1) = {0, 0, 0, h};
Point(2) = {12, 0, 0, h};
Point(3) = {12, 4, 0, h};
Point(4) = {0, 4, 0, h};
Line(1) = {1, 2};
Line(2) = {2, 3};
Line(3) = {3, 4};
Line(4) = {4, 1};

// the cylinders: centre (4, 2), radius 0.6, and centre (8, 1.6), radius 0.5
Point(5) = {4, 2, 0, h / 2};
Point(6) = {4.6, 2, 0, h / 2};
Point(7) = {3.4, 2, 0, h / 2};
Circle(5) = {6, 5, 7};
Circle(6) = {7, 5, 6};
Point(8) = {8, 1.6, 0, h / 2};
Point(9) = {8.5, 1.6, 0, h / 2};
Point(10) = {7.5, 1.6, 0, h / 2};
Circle(7) = {9, 8, 10};
Circle(8) = {10, 8, 9};

Physical Curve("U=0") = {1};
Physical Curve("U=4") = {3};
Physical Curve("dU/dN=0") = {2, 4};
Physical Curve("dU/dT=0") = {5, 6, 7, 8};
