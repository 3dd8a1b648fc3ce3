// The executable: `pimlet signal` here, everything else in the app's library, loaded only then.
// A hook starts `pimlet signal` several times a turn, and loading GTK and WebKit alone takes
// longer than a hook may.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/signal_command.h"
#include "app/single_instance.h"
#include "support/debug_request.h"

namespace {

std::optional<std::string> environment_value(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// Always status 0, and on standard output only what the hook protocol wants.
int run_signal(std::span<const std::string_view> arguments) {
    if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
        std::cout << pimlet::signal_usage_text();
        return 0;
    }
    pimlet::SignalEnvironment environment{
        .terminal_id = environment_value("PIMLET_TERMINAL_ID"),
        .signal_socket = environment_value("PIMLET_SIGNAL_SOCKET"),
        .default_socket = {},
        .input_fd = STDIN_FILENO,
    };
    // Only asked for when the tab did not say: finding it may create the fallback folder.
    if (!environment.signal_socket || environment.signal_socket->empty()) {
        if (auto directory =
                pimlet::instance_directory(std::getenv("XDG_RUNTIME_DIR"), ::getuid())) {
            environment.default_socket = pimlet::instance_socket(*directory);
        }
    }
    const auto outcome = pimlet::run_signal_command(arguments, environment);
    std::cout << outcome.output << std::flush;
    if (!outcome.diagnosis.empty() && pimlet::debug_requested(std::getenv("PIMLET_DEBUG"))) {
        std::cerr << "pimlet signal: " << outcome.diagnosis << "\n";
    }
    if (!outcome.then.empty()) {
        std::vector<char*> argv;
        for (const std::string& argument : outcome.then)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        if (pimlet::debug_requested(std::getenv("PIMLET_DEBUG"))) {
            std::cerr << "pimlet signal: cannot run " << outcome.then[0] << ": "
                      << std::strerror(errno) << "\n";
        }
    }
    return 0;
}

// Installed under <prefix>/<libdir>/pimlet; in the build tree beside the executable.
std::vector<std::filesystem::path> app_library_places() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    const auto folder = error ? std::filesystem::path(".") : executable.parent_path();
    return {folder / ".." / PIMLET_LIBDIR / "pimlet" / "libpimlet-gui.so",
            folder / "libpimlet-gui.so"};
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    if (!arguments.empty() && arguments[0] == "signal")
        return run_signal(std::span(arguments).subspan(1));

    std::string failures;
    for (const auto& place : app_library_places()) {
        void* library = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            failures += std::string("\n  ") + ::dlerror();
            continue;
        }
        using AppMain = int (*)(int, char**);
        auto* app_main = reinterpret_cast<AppMain>(::dlsym(library, "pimlet_gui_main"));
        if (app_main == nullptr) {
            std::cerr << "pimlet: " << place.string() << " is not Pimlet's app library\n";
            return 1;
        }
        return app_main(argc, argv);
    }
    std::cerr << "pimlet: cannot load the app's library:" << failures << "\n";
    return 1;
}
