/*
 * Owns the running terminals by id and carries out the operations on them. create_in prepares the
 * environment and launch plan, starts the shell and registers it; from then on calls look the
 * terminal up by id, until close, take or check_exited removes it. Shells that outlive their
 * hang-up remain in killed_ as bare pids, which reap_killed retries on each check_exited. Nothing
 * here locks, so callers must serialise access.
 */
#include "pty/pty_manager.h"

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "pty/shell_integration.h"
#include "pty/terminal_id.h"
#include "support/data_directory.h"
#include "support/environment_entry.h"

namespace pimlet {
namespace {

// A Pimlet started from a tab of another must not pass that tab's id on to its own shells.
void add_signal_variables(std::vector<std::string>& environment, const std::string& id,
                          const std::string& socket) {
    // Inherited entries go first, since two entries of one name would leave it to the reader which
    // value counts.
    std::erase_if(environment, [](const std::string& entry) {
        return entry_sets(entry, "PIMLET_TERMINAL_ID") || entry_sets(entry, "PIMLET_SIGNAL_SOCKET");
    });
    environment.push_back("PIMLET_TERMINAL_ID=" + id);
    // Without a socket the variable is absent altogether, as the inherited one has just been
    // removed.
    if (!socket.empty()) environment.push_back("PIMLET_SIGNAL_SOCKET=" + socket);
}

}  // namespace

PtyManager::~PtyManager() {
    std::vector<Terminal*> all;
    all.reserve(terminals_.size());
    for (auto& [id, terminal] : terminals_) all.push_back(terminal.get());
    // What is still unreaped then is left to the system: this process is ending.
    (void)hang_up_together(all, kQuitGrace);
    // One last try for the pids left over from earlier closes.
    reap_killed();
}

std::expected<std::string, std::string> PtyManager::create_in(
    uint16_t cols, uint16_t rows, const std::optional<std::string>& cwd) {
    std::string id = new_terminal_id();
    LaunchPlan plan = plan_launch(cwd, current_environment(), LaunchFacts::current());
    add_signal_variables(plan.environment, id, signal_socket_);
    // A shell whose files cannot be written still starts, only without the marks.
    if (auto shell = integrated_shell_of(plan.program)) {
        if (auto directory = install_shell_integration(*shell, application_data_directory())) {
            add_shell_integration(plan, *shell, *directory);
        }
    }
    // Everything that can fail comes before the shell starts, or lets it go again: a failed
    // creation leaves neither a terminal in the registry nor a shell behind.
    terminals_.reserve(terminals_.size() + 1);
    auto terminal = Terminal::start(cols, rows, plan, output_arrived_);
    if (!terminal) return std::unexpected(terminal.error());
    terminals_.emplace(id, std::move(*terminal));
    return id;
}

std::expected<void, std::string> PtyManager::write(std::string_view id, std::string_view data) {
    auto it = terminals_.find(std::string(id));
    if (it == terminals_.end()) return std::unexpected(std::string(kTerminalNotFound));
    return it->second->write(data);
}

std::expected<void, std::string> PtyManager::resize(std::string_view id, uint16_t cols,
                                                    uint16_t rows) {
    auto it = terminals_.find(std::string(id));
    if (it == terminals_.end()) return std::unexpected(std::string(kTerminalNotFound));
    return it->second->resize(cols, rows);
}

// The id is unknown to other calls as soon as the entry is extracted, while the node keeps the
// terminal alive until this returns. An unknown id is ignored.
void PtyManager::close(std::string_view id) {
    auto node = terminals_.extract(std::string(id));
    if (node.empty()) return;
    // Room is made before the hang-up, so that storing the pid afterwards cannot fail for lack of
    // memory and lose an unreaped shell.
    killed_.reserve(killed_.size() + 1);
    if (!node.mapped()->hang_up()) killed_.push_back(node.mapped()->pid());
}

// Hands ownership to the caller, who can then end the shells without holding up the registry.
// Unknown and repeated ids are skipped: for a, a, b the answer holds a and b once each.
std::vector<std::unique_ptr<Terminal>> PtyManager::take(const std::vector<std::string>& ids) {
    std::vector<std::unique_ptr<Terminal>> taken;
    taken.reserve(ids.size());
    for (const std::string& id : ids) {
        auto found = terminals_.find(id);
        if (found == terminals_.end()) continue;
        taken.push_back(std::move(found->second));
        terminals_.erase(found);
    }
    return taken;
}

void PtyManager::reap_later(const std::vector<pid_t>& pids) {
    killed_.insert(killed_.end(), pids.begin(), pids.end());
}

void PtyManager::reap_killed() {
    // waitpid with WNOHANG answers 0 while the process still runs, which keeps the pid for the
    // next round. ECHILD means there is no such child left to wait for, so that pid is dropped
    // too; otherwise it would stay in the list for good.
    std::erase_if(killed_, [](pid_t pid) {
        int status = 0;
        pid_t result = waitpid(pid, &status, WNOHANG);
        return result == pid || (result < 0 && errno == ECHILD);
    });
}

std::vector<OutputRecord> PtyManager::read_all() {
    std::vector<OutputRecord> records;
    for (auto& [id, terminal] : terminals_) {
        std::string bytes = terminal->take_output();
        // Terminals without new output get no record.
        if (!bytes.empty()) records.push_back({id, std::move(bytes)});
    }
    return records;
}

std::vector<ExitRecord> PtyManager::check_exited() {
    reap_killed();
    std::vector<ExitRecord> records;
    // Room for every record first: a shell once reaped must reach the answer, or its terminal
    // would stay listed with nobody left to report its end.
    records.reserve(terminals_.size());
    for (auto it = terminals_.begin(); it != terminals_.end();) {
        if (auto code = it->second->poll_exit()) {
            // The last output travels inside the exit record, because the terminal is erased on
            // the next line and could not be read afterwards. The id is copied here for the same
            // reason.
            records.push_back({it->first, code, it->second->take_remaining_output()});
            it = terminals_.erase(it);
        } else {
            ++it;
        }
    }
    return records;
}

std::expected<void, std::string> PtyManager::acknowledge_output(std::string_view id,
                                                                uint64_t bytes) {
    auto it = terminals_.find(std::string(id));
    if (it == terminals_.end()) return std::unexpected(std::string(kTerminalNotFound));
    // Clamped rather than cut off: where size_t has 32 bits, a count of 4294967296 would otherwise
    // become 0 and acknowledge nothing.
    it->second->acknowledge_output(
        static_cast<size_t>(std::min<uint64_t>(bytes, std::numeric_limits<size_t>::max())));
    return {};
}

void PtyManager::release_output_credit(std::string_view id) {
    auto it = terminals_.find(std::string(id));
    // Unlike acknowledge_output, an unknown id is no error here.
    if (it != terminals_.end()) it->second->release_output_credit();
}

std::expected<std::optional<ForegroundGroup>, std::string> PtyManager::foreground_group(
    std::string_view id) const {
    auto it = terminals_.find(std::string(id));
    if (it == terminals_.end()) return std::unexpected(std::string(kTerminalNotFound));
    auto group = it->second->foreground_group();
    // Three outcomes must be told apart: an error for an unknown id, an empty optional when the
    // terminal has no group to report, and otherwise the group with the terminal's path.
    if (!group) return std::optional<ForegroundGroup>();
    return ForegroundGroup{*group, it->second->secondary_path()};
}

std::expected<std::optional<TerminalInputSource>, std::string> PtyManager::input_source(
    std::string_view id) const {
    auto it = terminals_.find(std::string(id));
    if (it == terminals_.end()) return std::unexpected(std::string(kTerminalNotFound));
    auto modes = it->second->modes();
    // As in foreground_group, a known terminal whose modes cannot be had is an empty success and
    // not an error.
    if (!modes) return std::optional<TerminalInputSource>();
    return TerminalInputSource{*modes, it->second->secondary_path()};
}

std::vector<std::pair<std::string, uint32_t>> PtyManager::child_pids() const {
    std::vector<std::pair<std::string, uint32_t>> pairs;
    pairs.reserve(terminals_.size());
    for (const auto& [id, terminal] : terminals_) {
        // The check comes before the cast, which would turn a pid of -1 into 4294967295.
        if (terminal->pid() > 0) pairs.emplace_back(id, static_cast<uint32_t>(terminal->pid()));
    }
    return pairs;
}

std::vector<TerminalListing> PtyManager::list() const {
    std::vector<TerminalListing> listings;
    listings.reserve(terminals_.size());
    for (const auto& [id, terminal] : terminals_) {
        listings.push_back({id, terminal->pid(), terminal->shell_name()});
    }
    // The map has no defined order, so sorting by id keeps the listing the same from call to call.
    std::ranges::sort(listings, {}, &TerminalListing::id);
    return listings;
}

}  // namespace pimlet
