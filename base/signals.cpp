/* signals.cpp: the command line's stop on a signal */
#include "base/signals.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <unistd.h>

/* lock-free, so the handler may set it on any thread */
static std::atomic<int> Caught{0};

/* notes the signal; the handler was reset by the kernel (SA_RESETHAND), so
   a second one takes its default action */
static void Note(int sig)
{
    Caught = sig;
}

void CatchStopSignals(void)
{
    struct sigaction a = {};
    a.sa_handler = Note;
    sigemptyset(&a.sa_mask);
    a.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old;
        /* a signal ignored by whoever started the run (nohup) stays so */
        if (sigaction(sig, NULL, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        sigaction(sig, &a, NULL);
    }
    std::signal(SIGXFSZ, SIG_IGN);
}

int StopSignal(void)
{
    return Caught;
}

const char *SignalName(int sig)
{
    return sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : sig == SIGHUP ? "SIGHUP" : "a signal";
}

bool StopAsked(void *)
{
    return Caught != 0;
}

void EndBySignal(int sig)
{
    std::signal(sig, SIG_DFL);
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, sig);
    sigprocmask(SIG_UNBLOCK, &s, NULL);
    raise(sig);
    std::_Exit(128 + sig); /* not reached unless the signal is blocked */
}
