/* files.h: a run's result files, each whole or not there at all.
 *
 * A result file is written under a temporary name beside it (".NAME.pid-n"
 * in the same directory) and renamed onto its name only once every byte
 * has been written, flushed and closed: a reader never finds half a file
 * under the result's name, and a run that fails or is stopped removes the
 * temporary file it was writing, nothing else.  A name that is not a
 * regular file (a device such as /dev/null, a pipe) is written in place; a
 * symbolic link is followed, the file it leads to replaced and the link
 * kept.  A write that fails ends the run with the file's code and a
 * message that names the file and the reason.
 */
#ifndef KAVOR_FILES_H
#define KAVOR_FILES_H

#include <cstdio>

struct Run;

/* makes the folder dir, and those above it, where they are missing;
   Fail(code, "can't create output folder DIR: reason") when one cannot be
   made or a file stands in the way */
void MakeFolder(Run *R, const char *dir, int code);

/* prints the label and the name of an output file (nothing for a NULL
   label, a file the console does not list), then creates its temporary
   file; Fail(code, "can't create output file") when it cannot be created
   or the name is a directory.  The name is taken in the run's folder
   (R->Dir) when it has one, and shown and named so. */
FILE *CreateOutput(Run *R, const char *label, const char *name, int code);

/* ends the run with the file's code when a write to f has failed so far:
   a long writer asks between its chunks, so that a full disk ends the run
   at once rather than after the rest of the work */
void CheckOutput(Run *R, FILE *f, int code);

/* completes an output file: flushed, closed and renamed onto its name;
   Fail(code, "can't write output file NAME: reason") when any of its
   writes, the flush, the close or the rename failed, its temporary file
   removed */
void CloseOutput(Run *R, FILE *f, int code);

/* removes the result files of an earlier run in the run's folder, the n
   names that are regular files (a link, a device, a directory stays): called once, when
   a run starts writing its own, so that a folder never holds this run's
   files beside an earlier run's */
void RemoveOutputs(Run *R, const char *const *names, int n);

/* closes the output files still open at the run's end, a failed or
   stopped run's, and removes their temporary files */
void DropOutputs(Run *R);

#endif
