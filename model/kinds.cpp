/* kinds.cpp: the table of the kinds of boundary condition */
#include "model/kinds.h"

const KindInfo Kinds[NodeKinds] = {
    /* given  column  unknown U  unknown Q  tangential */
    {"U", 0, false, true, false},
    {"dU/dN", 1, true, false, false},
    {"dU/dT", 2, true, true, true},
};

int KindOfType(int type)
{
    return type % 3;
}
