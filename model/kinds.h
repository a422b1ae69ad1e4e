/* kinds.h: the kinds of boundary condition a node can carry, as one table.
 *
 * A node's kind says which of U, dU/dN and dU/dT the input gives there, and
 * so which unknowns the node brings to the boundary system and which
 * equations: the arranged system (solver/system.h) builds its maps from it,
 * and the results, the flux tables and the Python module name the given
 * value from it.  An input type is turned into a kind here alone
 * (KindOfType); a new kind is a row of this table, its input type and a
 * case of the system's coefficients.
 *
 * A convective (Robin) node gives no value of U or its derivatives but a
 * relation, dU/dN = h (Uref - U): its U is the one unknown, and the system
 * sees its dU/dN as a - h U, a = h Uref the given part.  Its input types (6,
 * and 9 that also closes its boundary) exist only in an extended input
 * file (input/input.h).
 */
#ifndef KAVOR_KINDS_H
#define KAVOR_KINDS_H

/* in the order of the input's types 0, 1, 2 (a type of 3 or more also
   closes its boundary), then the convective node of types 6 and 9 */
enum NodeKind { KindU, KindQ, KindT, KindR, NodeKinds };

/* what is known of a node of each kind */
struct KindInfo {
    const char *given; /* the name of the value given, as the results table says it */
    int column;        /* which of U, dU/dN, dU/dT (0, 1, 2) holds the given value; -1 none */
    bool unknownU;     /* whether U is an unknown */
    bool unknownQ;     /* whether dU/dN is an unknown */
    bool tangential;   /* whether it brings a tangential equation */
    /* the units of the values the system takes of the node, as powers of a
       length: its given value (U: 0; a derivative, and a Robin node's given
       part a of its dU/dN: -1) and its coefficient (a Robin node's h, per
       unit length: -1; 0 for the kinds that have none).  A change of the
       unit of length by 2^k multiplies a value of power p by 2^(-p k)
       (solver/hodlr_units.cpp) */
    int valueUnits, coefUnits;
};

extern const KindInfo Kinds[NodeKinds];

/* the kind of an input type, 0 to 6 or 9: the type modulo 3 for 0 to 5,
   a type of 3 or more also closing its boundary; 6 and 9 a convective
   node, 9 closing; read by the reader and by the arranged system, which
   keeps each node's kind for the later phases */
int KindOfType(int type);

/* whether a node of the input type closes its boundary: 3, 4, 5 and 9 */
bool TypeCloses(int type);

#endif
