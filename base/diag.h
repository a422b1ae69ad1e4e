/* diag.h: a run's errors, counted allocation, progress labels, open files.
 *
 * Every failure of a run ends it with Fail, a fixed code and a message: a
 * Failure travels back to the entry, which shows it; the run's end
 * (~Run) closes its files and frees its blocks.  Every array is obtained
 * zero-filled through AllocArray, which counts the bytes in the run's
 * Nbytes and holds the block for the run.
 */
#ifndef KAVOR_DIAG_H
#define KAVOR_DIAG_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/format.h"

struct Run;

/* a numbered error: the code and the message, the note that follows
   it included, as the console shows them */
struct Failure {
    int code;
    std::string msg;
};

/* a run stopped by its Stop hook */
struct Stopped {};

/* ends the run with the numbered message, followed by the run's note when
   it has one: throws a Failure */
[[noreturn]] void Fail(const Run *R, int code, const char *fmt, ...) KAVOR_PRINTF(3, 4);

/* the error's text on the console's standard error: "\nFatal Error Code: ",
   the code, the message and a line end */
void PrintFailure(FILE *f, const Failure &e);

/* a line shown after the message of the run's next error, printf-style:
   the advice that follows one particular failure */
void SetErrorNote(Run *R, const char *fmt, ...) KAVOR_PRINTF(2, 3);

/* no line after the next error's message */
void ClearErrorNote(Run *R);

/* ends the run with Stopped when its Stop hook asks: called between rows,
   on the caller's thread */
void CheckStop(const Run *R);

/* ends the run with Stopped when it has been asked to stop: called inside
   the long phases, on any thread, in a chunk of a job or not.  It costs a
   load and, where the hook may be asked on this thread, the hook (which
   keeps itself cheap); so a point may stand in a loop whose steps take a
   millisecond or more */
void StopPoint(const Run *R);

/* StopPoint of the run the calling thread works for (base/threads.h,
   WorkOwner), if any: for the kernels that are not given the run */
void StopHere(void);

/* asks the run's hook, on the run's own thread, without ending the run:
   whether it has been asked to stop (the waiting caller's poll, which sets
   Halted for the workers) */
bool PollStop(const Run *R);

/* count*size zero bytes, counted in R->Nbytes and held by the run;
   Fail(code) if they don't fit.  Called on the run's own thread. */
void *AllocArray(Run *R, int code, size_t count, size_t size);

/* an n x n matrix of zero reals, counted: its row pointers under code, then
   each row in turn under rowcode */
double **AllocSquare(Run *R, int code, int rowcode, size_t n);

/* releases a counted block of the run; Nbytes keeps counting it */
void FreeArray(Run *R, void *p);

/* releases a counted block of count*size bytes and takes them off Nbytes:
   scratch given back before the next memory report, which shows the model
   alone */
void FreeScratch(Run *R, void *p, size_t count, size_t size);

/* releases every block the run holds and closes its files: the run's end */
void EndRun(Run *R);

/* prints a label and its dot leader so that the value starts in column 52 */
void PrintLabel(FILE *f, const char *fmt, ...) KAVOR_PRINTF(2, 3);

/* Nbytes in whole kilobytes, rounded up */
uint64_t KBytes(uint64_t n);

/* prints the memory report "%lu KB" of everything the run allocated so far */
void PrintMemory(const Run *R);

/* opens a file that the run's end will close; NULL on failure */
FILE *OpenFile(Run *R, const char *name, const char *mode);
void CloseFile(Run *R, FILE *f);

/* opens /dev/null on any of the descriptors 0, 1 and 2 that is closed, so
   that no file the run creates takes the place of a standard stream */
void OpenStandardStreams(void);

/* the memory limit of the process's control group: memory.max (cgroup
   v2) or memory.limit_in_bytes (v1) of its group and of the group's
   ancestors, the smallest; UINT64_MAX when there is none.  The files are
   read under the directory root ("" for the running system). */
uint64_t CgroupLimit(const char *root);

/* caps the address space at the smallest of the physical memory and the
   group's limit, unless the user's own limit is lower, so that an
   allocation the machine or the container cannot back fails at once
   instead of the system killing the run; the group's files are read under
   root as by CgroupLimit */
void LimitMemory(const char *root);

#endif
