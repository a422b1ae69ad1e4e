/* diag.h: fatal errors, counted allocation, progress labels, open files.
 *
 * Every failure of a run ends in ErrorExit with a fixed code; every array is
 * obtained zero-filled through AllocArray, which counts the bytes in Nbytes.
 */
#ifndef KAVOR_DIAG_H
#define KAVOR_DIAG_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "base/format.h"

extern uint64_t Nbytes; /* bytes obtained through counted allocations */

/* prints the numbered message to stderr, closes every open file, exits 1 */
[[noreturn]] void ErrorExit(int code, const char *fmt, ...) KAVOR_PRINTF(2, 3);

/* a line that ErrorExit prints after its message, fmt taking the one string
   arg: the advice that follows one particular failure */
void SetErrorNote(const char *fmt, const char *arg);

/* count*size zero bytes, counted in Nbytes; ErrorExit(code) if they don't fit */
void *AllocArray(int code, size_t count, size_t size);

/* an n x n matrix of zero reals, counted: its row pointers under code, then
   each row in turn under rowcode */
double **AllocSquare(int code, int rowcode, size_t n);

/* releases a counted block; Nbytes keeps counting it */
void FreeArray(void *p);

/* releases a counted block of count*size bytes and takes them off Nbytes:
   scratch given back before the next memory report, which shows the model
   alone */
void FreeScratch(void *p, size_t count, size_t size);

/* prints a label and its dot leader so that the value starts in column 52 */
void PrintLabel(FILE *f, const char *fmt, ...) KAVOR_PRINTF(2, 3);

/* Nbytes in whole kilobytes, rounded up */
uint64_t KBytes(uint64_t n);

/* prints the memory report "%lu KB" of everything allocated so far */
void PrintMemory(void);

/* opens a file that ErrorExit will close; NULL on failure */
FILE *OpenFile(const char *name, const char *mode);
void CloseFile(FILE *f);

/* prints the label and the name of an output file (nothing for a NULL
   label, a file the console does not list), then creates it;
   ErrorExit(code) when it cannot be created */
FILE *CreateOutput(const char *label, const char *name, int code);

/* completes an output file; ErrorExit(code) when any of its writes, the
   flush or the close failed, so that a full disk is never taken for success */
void CloseOutput(FILE *f, int code);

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
