/* meshtest.h: running kavor-mesh, gmsh and kavor in a scratch directory */
#ifndef KAVOR_MESH_TEST_H
#define KAVOR_MESH_TEST_H

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "harness.h"

static inline std::string Quote(const std::string &s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

/* runs a shell command in the directory, with its output caught */
static inline Outcome Shell(const Scratch &d, const std::string &cmd)
{
    std::string c = "cd " + Quote(d.dir) + " && " + cmd + " >.stdout 2>.stderr";
    int st = std::system(c.c_str());
    Outcome r;
    r.rc = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    r.out = d.Read(".stdout");
    r.err = d.Read(".stderr");
    unlink(d.Path(".stdout").c_str());
    unlink(d.Path(".stderr").c_str());
    return r;
}

/* kavor-mesh with these arguments (already quoted where needed) */
static inline Outcome Mesh(const Scratch &d, const std::string &args)
{
    return Shell(d, Quote(KAVOR_MESH_EXE) + " " + args);
}

#endif
