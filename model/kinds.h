/* kinds.h: the kinds of boundary condition a node can carry, as one table.
 *
 * A node's kind says which of U, dU/dN and dU/dT the input gives there, and
 * so which unknowns the node brings to the boundary system and which
 * equations: the arranged system (solver/system.h) builds its maps from it,
 * and the results, the flux tables and the Python module name the given
 * value from it.  An input type is turned into a kind here alone
 * (KindOfType); a new kind is a row of this table, its input type and a
 * case of the system's coefficients.
 */
#ifndef KAVOR_KINDS_H
#define KAVOR_KINDS_H

/* in the order of the input's types 0, 1, 2 (a type of 3 or more also
   closes its boundary) */
enum NodeKind { KindU, KindQ, KindT, NodeKinds };

/* what is known of a node of each kind */
struct KindInfo {
    const char *given; /* the name of the value given, as the results table says it */
    int column;        /* which of U, dU/dN, dU/dT (0, 1, 2) holds the given value */
    bool unknownU;     /* whether U is an unknown */
    bool unknownQ;     /* whether dU/dN is an unknown */
    bool tangential;   /* whether it brings a tangential equation */
};

extern const KindInfo Kinds[NodeKinds];

/* the kind of an input type, 0 to 5: the type modulo 3, a type of 3 or
   more also closing its boundary; read by the reader and by the arranged
   system, which keeps each node's kind for the later phases */
int KindOfType(int type);

#endif
