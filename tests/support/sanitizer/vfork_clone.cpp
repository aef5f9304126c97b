// Linked into the test binary under ThreadSanitizer only.
//
// Qt starts a process with clone(CLONE_VM | CLONE_VFORK): the child runs on the
// parent's memory until it execs, and ThreadSanitizer's bookkeeping for the new
// process then lands in the parent's, which stops the parent on a failed check
// of its runtime. Without CLONE_VM the child is a plain fork, which the checker
// follows (it ignores a multi-threaded fork's child until the exec); the child
// only execs or reports a failure through a pipe, so it needs no shared memory.
// This definition takes the place of the checker's own (a weak one) and hands
// the call on to it.

#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

extern "C" int __interceptor_clone(int (*fn)(void *), void *stack, int flags, void *arg, int *parentTid, void *tls,
                                   pid_t *childTid);

extern "C" int clone(int (*fn)(void *), void *stack, int flags, void *arg, ...)
{
    va_list rest;
    va_start(rest, arg);
    int *parentTid = va_arg(rest, int *);
    void *tls = va_arg(rest, void *);
    pid_t *childTid = va_arg(rest, pid_t *);
    va_end(rest);
    if ((flags & CLONE_VM) && (flags & CLONE_VFORK))
        flags &= ~CLONE_VM;
    return __interceptor_clone(fn, stack, flags, arg, parentTid, tls, childTid);
}
