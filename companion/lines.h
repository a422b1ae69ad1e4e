/* lines.h: the companions' text reader, a file read whole and taken line by
 * line (LF, CR LF or CR alone ends a line).  kavor-mesh and kavor-plot both
 * compile it; each defines its own Fail, so the failures name the companion.
 * The program kavor has its own reader.
 */
#ifndef KAVOR_COMPANION_LINES_H
#define KAVOR_COMPANION_LINES_H

#include <string>

/* a file read whole; the number and text of its current line */
struct Lines {
    std::string name; /* the file name as given */
    std::string text;
    size_t pos = 0;
    long line = 0; /* the number of the current line */
    std::string s; /* the current line without its line end */
    int err = 0;   /* reading the file went wrong */
};

/* prints the companion's name and the message on standard error and ends
   the run; each companion defines it */
[[noreturn]] void Fail(const char *fmt, ...);

/* reads the file whole into f; a missing one gives 0 unless it is needed,
   any other failure to open ends the run; a failed read is noted in f.err */
int LoadText(Lines &f, const char *name, int needed);

/* fails when reading the file went wrong */
void CheckRead(const Lines &f);

/* the next line into f.s; 0 at the end of the file */
int NextLine(Lines &f);

#endif
