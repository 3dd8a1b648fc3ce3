#pragma once

#include <sys/types.h>

namespace pimlet {

// Sends `signal` to every process of the session that `leader` leads: the shell of a terminal
// and every job it started, running or stopped, in the foreground or not. A closing terminal
// hangs up all of them, not only the shell: a job of a shell that survives its hang-up would
// otherwise live on without a terminal. Processes that left the session (setsid, daemons) are
// not touched. The leader must not have been reaped yet, so its pid still names the session.
void signal_session(pid_t leader, int signal);

}  // namespace pimlet
