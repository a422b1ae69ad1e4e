/* meshtest.h: running kavor-mesh in a scratch directory (the shell and
   kavor through the shared harness) */
#ifndef KAVOR_MESH_TEST_H
#define KAVOR_MESH_TEST_H

#include <string>

#include "harness.h"

/* kavor-mesh with these arguments (already quoted where needed) */
static inline Outcome Mesh(const Scratch &d, const std::string &args)
{
    return Shell(d, Quote(KAVOR_MESH_EXE) + " " + args);
}

#endif
