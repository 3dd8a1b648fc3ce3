#include "services/process_scanner.h"

#include "services/lsof_listeners.h"
#include "services/process_tree.h"
#include "services/ps_table.h"
#include "support/subprocess.h"

namespace pimlet {

nlohmann::ordered_json to_json(const DetectedProcess& process) {
    nlohmann::ordered_json json;
    json["pid"] = process.pid;
    json["source_tab_id"] = process.source_tab_id;
    json["command"] = process.command;
    json["full_command"] = process.full_command;
    json["ports"] = process.ports;
    json["uptime_secs"] = process.uptime_secs;
    json["pgid"] = process.process_group;
    return json;
}

std::vector<DetectedProcess> scan_processes(const TerminalRoots& roots) {
    if (roots.empty()) return {};

    auto ps = run_program({"ps", "-eo", "pid,ppid,pgid,etime,command"});
    if (!ps || !ps->succeeded()) return {};
    std::vector<ProcessRow> processes = parse_ps_table(ps->standard_output);

    // lsof exits non-zero when it finds no listener, so only a failed start matters.
    ListenerTable listeners;
    if (auto lsof = run_program({"lsof", "-nP", "-iTCP", "-sTCP:LISTEN"})) {
        listeners = parse_lsof_listeners(lsof->standard_output);
    }
    return find_terminal_processes(roots, processes, listeners);
}

}  // namespace pimlet
