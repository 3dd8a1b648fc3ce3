/*
 * Writes small state to disk through a temporary file and reads files back whole. Both directions
 * retry calls interrupted by a signal and report other failures as text. A write goes through a
 * fixed order of steps, each making the next one meaningful: the data reaches the disk before the
 * name points at it, and the folder is synced last.
 */
#include "shell/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "support/os_error.h"
#include "support/unique_fd.h"

namespace pimlet::shell {
namespace {

std::string failure(std::string_view call, int error_number) {
    return failed_call_text(call, error_number);
}

}  // namespace

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& path,
                                                       std::string_view contents) {
    const auto folder =
        path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    // The temporary file sits in the target's folder because rename cannot cross file systems. For
    // "state.json" the name starts with ".state.json.tmp-".
    std::string temp_name = (folder / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
    // mkostemp overwrites the X characters in place, so it needs a writable, null-terminated
    // buffer. The real name is read back from it afterwards.
    std::vector<char> temp_template(temp_name.begin(), temp_name.end());
    temp_template.push_back('\0');
    // mkostemp creates the file with mode 0600 and a name no other writer holds.
    UniqueFd fd(::mkostemp(temp_template.data(), O_CLOEXEC));
    if (!fd) return std::unexpected(failure("mkostemp", errno));
    const std::string temp_path(temp_template.data());
    // For failures up to and including the rename. Callers build the error text before the unlink
    // runs, so the unlink cannot disturb the errno being reported.
    auto discard = [&](std::string error) -> std::expected<void, std::string> {
        ::unlink(temp_path.c_str());
        return std::unexpected(std::move(error));
    };
    if (::fchmod(fd.get(), 0600) != 0) return discard(failure("fchmod", errno));
    size_t written = 0;
    while (written < contents.size()) {
        const auto n = ::write(fd.get(), contents.data() + written, contents.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return discard(failure("write", errno));
        }
        // A write may accept only part of the data, so the next round continues from the new
        // offset.
        written += static_cast<size_t>(n);
    }
    if (::fsync(fd.get()) != 0) return discard(failure("fsync", errno));
    // release() gives up ownership first, so the destructor does not close the same descriptor
    // again.
    if (::close(fd.release()) != 0) return discard(failure("close", errno));
    if (::rename(temp_path.c_str(), path.c_str()) != 0) return discard(failure("rename", errno));
    // The rename has already happened: from here an error means that the new contents are in place
    // but their survival of a power cut is not confirmed. There is no temporary file left to
    // discard.
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return std::unexpected(failure("open", errno));
    if (::fsync(dir.get()) != 0) return std::unexpected(failure("fsync", errno));
    return {};
}

std::expected<ReadResult, std::string> read_whole_file(const std::filesystem::path& path) {
    // O_NOFOLLOW makes the open fail if the last component is a symbolic link, even a dangling
    // one, so that case is an error and not a missing file.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd) {
        // A missing parent folder also gives ENOENT and counts as missing. An existing empty file
        // differs from this by missing = false.
        if (errno == ENOENT) return ReadResult{.missing = true, .contents = {}};
        return std::unexpected(failure("open", errno));
    }
    ReadResult result;
    char buffer[65536];
    for (;;) {
        const auto n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(failure("read", errno));
        }
        if (n == 0) break;
        result.contents.append(buffer, static_cast<size_t>(n));
    }
    return result;
}

}  // namespace pimlet::shell
