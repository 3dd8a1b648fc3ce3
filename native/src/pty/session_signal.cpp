#include "pty/session_signal.h"

#include <dirent.h>
#include <signal.h>

#include <charconv>
#include <cstring>

#include "support/proc_stat.h"

namespace pimlet {

void signal_session(pid_t leader, int signal) {
    ::kill(leader, signal);
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return;
    while (const dirent* entry = ::readdir(proc)) {
        const char* name = entry->d_name;
        pid_t pid = 0;
        auto [end, error] = std::from_chars(name, name + std::strlen(name), pid);
        // Entries such as "self" fail to parse, and a partial number stops before the end.
        if (error != std::errc() || *end != '\0' || pid == leader) continue;
        auto stat = read_proc_stat(pid);
        if (stat && stat->session == leader) ::kill(pid, signal);
    }
    ::closedir(proc);
}

}  // namespace pimlet
