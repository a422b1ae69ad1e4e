// A heat sink's row of five fins on a base plate, in section: the base
// 5.2 wide and 0.5 thick, held at U = 100 along its bottom; each fin 0.2
// thick and 2 long.  Every other wall loses heat to air at 20 by convection,
// dU/dN = h (Uref - U) with h = 0.5 (conductivity 1, so the Biot number of a
// fin's half thickness is 0.05).  kavor-mesh writes the walls as convective
// nodes of an extended input file.  h sets the elements' size.
DefineConstant[ h = 0.05 ];
Point(1) = {0, 0, 0, h};
Point(2) = {5.2, 0, 0, h};
Point(3) = {5.2, 0.5, 0, h};
n = 4;
For i In {0:4}
  x = 0.5 + (4 - i);
  Point(n) = {x + 0.2, 0.5, 0, h};
  Point(n + 1) = {x + 0.2, 2.5, 0, h};
  Point(n + 2) = {x, 2.5, 0, h};
  Point(n + 3) = {x, 0.5, 0, h};
  n = n + 4;
EndFor
Point(n) = {0, 0.5, 0, h};
For k In {1:n - 1}
  Line(k) = {k, k + 1};
EndFor
Line(n) = {n, 1};
Physical Curve("U = 100") = {1};
Physical Curve("dU/dN = 0.5*(20 - U)") = {2:n};
