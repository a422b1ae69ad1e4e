/* files.h: the companions' output files, written whole or not at all.
 *
 * A file is written under a temporary name in its own directory and
 * renamed onto its name only when complete: a reader never sees half a
 * file, and a failure leaves the previous file as it was.  A name that is
 * not a regular file (a device such as /dev/stdout, a pipe) is written in
 * place, and a symbolic link is followed to the file it names.  A failure
 * removes only the temporary file the run made.
 */
#ifndef KAVOR_COMPANION_FILES_H
#define KAVOR_COMPANION_FILES_H

#include <cstdio>
#include <string>

/* an output file being written */
struct Out {
    std::string name; /* as given, for messages */
    std::string path; /* the file replaced: the name, or where its link leads */
    std::string tmp;  /* the temporary file; empty when written in place */
    FILE *f = nullptr;
};

/* opens the output file name; fails with "can't create NAME: reason" */
FILE *OpenOut(Out &o, const char *name);

/* closes the file and, when ok is set and its writing went well, puts it
   in place; otherwise removes the temporary file.  0 on a failure, with
   errno telling why when it can */
int CloseOut(Out &o, int ok);

#endif
