// The floor for output through the app: runs one shell command on a bare pseudo-terminal of
// 80 × 24, reads everything it prints in a plain loop, and prints one JSON line with the time
// from start to the end of its output. `make bench` sets the app's time for the same command,
// typed into a tab, beside it.
//
//   pty_floor 'seq 1 1000000; echo done'
//   {"command":"seq 1 1000000; echo done","seconds":0.412,"bytes":6888903}

#include <errno.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pty_floor '<shell command>'\n");
        return 2;
    }
    const char* shell = std::getenv("SHELL");
    if (shell == nullptr || *shell == '\0') shell = "/bin/sh";

    int master = -1;
    int secondary = -1;
    winsize size{24, 80, 0, 0};
    if (openpty(&master, &secondary, nullptr, nullptr, &size) != 0) {
        std::perror("openpty");
        return 1;
    }
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 1;
    }
    if (child == 0) {
        close(master);
        setsid();
        ioctl(secondary, TIOCSCTTY, 0);
        dup2(secondary, 0);
        dup2(secondary, 1);
        dup2(secondary, 2);
        if (secondary > 2) close(secondary);
        execl(shell, shell, "-c", argv[1], static_cast<char*>(nullptr));
        _exit(127);
    }
    close(secondary);
    std::array<char, 8192> buffer;
    size_t bytes = 0;
    for (;;) {
        ssize_t got = read(master, buffer.data(), buffer.size());
        if (got > 0) {
            bytes += static_cast<size_t>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EIO: every holder of the terminal has gone
        }
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    nlohmann::json line = {{"command", argv[1]}, {"seconds", seconds}, {"bytes", bytes}};
    std::printf("%s\n", line.dump().c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
