// Dewatering a construction pit: a confined aquifer 100 by 60 (a
// transmissivity of 1), a river along its south side holding the head at
// U = 10, a semi-pervious north side leaking from a layer at head 12,
// dU/dN = 0.02 (12 - U), and no flow through its west and east sides.
// Eight wells round the pit (40..60 by 20..35) pump 3.5 each (a strength of
// -3.5), as Physical Points named "Q = -3.5".  The head in the pit falls
// below 5; the water pumped, 28, comes from the river and the leaky side.
DefineConstant[ h = 2 ];
Point(1) = {0, 0, 0, h};
Point(2) = {100, 0, 0, h};
Point(3) = {100, 60, 0, h};
Point(4) = {0, 60, 0, h};
Line(1) = {1, 2};
Line(2) = {2, 3};
Line(3) = {3, 4};
Line(4) = {4, 1};
Curve Loop(1) = {1, 2, 3, 4};
Plane Surface(1) = {1};
Point(11) = {38, 18, 0, h}; Point(12) = {50, 16, 0, h}; Point(13) = {62, 18, 0, h};
Point(14) = {64, 27.5, 0, h}; Point(15) = {62, 37, 0, h}; Point(16) = {50, 39, 0, h};
Point(17) = {38, 37, 0, h}; Point(18) = {36, 27.5, 0, h};
Point{11:18} In Surface{1};
Physical Curve("U = 10") = {1};
Physical Curve("dU/dN = 0") = {2, 4};
Physical Curve("dU/dN = 0.02*(12 - U)") = {3};
Physical Point("Q = -3.5") = {11:18};
