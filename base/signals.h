/* signals.h: the command line's stop on SIGINT, SIGTERM and SIGHUP, and
 * the write that fails rather than kills.
 *
 * The first of these signals only asks the run to stop: the handler notes
 * it, the run sees it at its next stop check (base/diag.h, CheckStop) and
 * unwinds, removing the temporary file it was writing and flushing the
 * console, and the process then ends by the same signal.  A second one
 * ends the process at once, as the signal would by default.  SIGXFSZ (a
 * file grown beyond the limit of `ulimit -f`) is ignored, so that the
 * write fails with EFBIG and the run ends with the file's numbered error.
 */
#ifndef KAVOR_SIGNALS_H
#define KAVOR_SIGNALS_H

/* installs the handlers and ignores SIGXFSZ */
void CatchStopSignals(void);

/* the signal that asked the run to stop, 0 while none has */
int StopSignal(void);

/* "SIGINT", "SIGTERM" or "SIGHUP" for those signals, else "a signal" */
const char *SignalName(int sig);

/* a run's stop hook (model/model.h, StopFn): whether a signal asked to stop */
bool StopAsked(void *ctx);

/* ends the process by signal sig, as its default action would */
[[noreturn]] void EndBySignal(int sig);

#endif
