/* kinds.cpp: the table of the kinds of boundary condition */
#include "model/kinds.h"

const KindInfo Kinds[NodeKinds] = {
    /* given  column  unknown U  unknown Q  tangential  units of value, coefficient */
    {"U", 0, false, true, false, 0, 0},
    {"dU/dN", 1, true, false, false, -1, 0},
    {"dU/dT", 2, true, true, true, -1, 0},
    {"Robin", -1, true, false, false, -1, -1},
};

int KindOfType(int type)
{
    return type >= 6 ? KindR : type % 3;
}

bool TypeCloses(int type)
{
    return type >= 3 && type != 6;
}
