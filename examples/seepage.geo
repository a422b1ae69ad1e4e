// Seepage under a sheet pile, for kavor-mesh: a soil layer 120 wide and 10
// deep on an impervious base, the pile 0.4 thick driven 5 deep in the
// middle.  U is the head: 10 on the ground upstream (x < 60), 0
// downstream; no flow through the base, the far ends and the pile, whose
// tip corners are singular points of the flow.  The discharge under the
// pile is the net flux through the group U=0:
//   kavor-mesh --grid 4000 -o seepage.dat seepage.geo
//   kavor seepage.dat
//   kavor-plot --input seepage.dat --format png --window 54:66:2:10
DefineConstant[ h = 1 ];
Point(1) = {0, 0, 0, h};
Point(2) = {120, 0, 0, h};
Point(3) = {120, 10, 0, h};
Point(4) = {60.2, 10, 0, h / 4};
Point(5) = {60.2, 5, 0, h / 10};
Point(6) = {59.8, 5, 0, h / 10};
Point(7) = {59.8, 10, 0, h / 4};
Point(8) = {0, 10, 0, h};
Line(1) = {1, 2};
Line(2) = {2, 3};
Line(3) = {3, 4};
Line(4) = {4, 5};
Line(5) = {5, 6};
Line(6) = {6, 7};
Line(7) = {7, 8};
Line(8) = {8, 1};
Physical Curve("U=0") = {3};
Physical Curve("U=10") = {7};
Physical Curve("dU/dN=0") = {1, 2, 4, 5, 6, 8};
