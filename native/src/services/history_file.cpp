#include "services/history_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "support/unique_fd.h"

namespace pimlet {

std::optional<std::string> read_history_file(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return std::nullopt;

    // Sized from fstat so that the file is read with one allocation and, normally, one read;
    // the loop still runs to end of file in case the shell appends meanwhile.
    std::string contents;
    bool failed = false;
    // Reads into buffer[from, size) until it is full or the file ends; answers the bytes held.
    auto fill = [&](char* buffer, size_t from, size_t size) {
        while (from < size) {
            ssize_t n = ::read(fd.get(), buffer + from, size - from);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) failed = true;
            if (n <= 0) break;
            from += static_cast<size_t>(n);
        }
        return from;
    };
    size_t capacity = static_cast<size_t>(info.st_size > 0 ? info.st_size : 0) + 1;
    size_t filled = 0;
    while (!failed) {
        // No zero-filling of bytes that the read overwrites.
        contents.resize_and_overwrite(
            capacity, [&](char* buffer, size_t) { return fill(buffer, filled, capacity); });
        if (contents.size() < capacity) break;
        filled = contents.size();
        capacity *= 2;
    }
    if (failed) return std::nullopt;
    return contents;
}

}  // namespace pimlet
