/*
 * Runs the planning, applying and removing of agent hooks against real files in a temporary home
 * directory, then the command that wraps those steps in a question. The usual path is to seed a
 * config file, plan, apply, and compare the file read back, either as exact text or as parsed
 * JSON. Planning and applying are separate calls, so the tests can look at a plan's error or its
 * list of changes, or alter the file in between. The context carries the home directory, the
 * executable's path and the PATH value, which keeps the results independent of the machine's own
 * setup.
 */
#include "app/agent_integrations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/integrations_command.h"
#include "scoped_fixtures.h"

namespace pimlet {
namespace {

const auto read = testing::read_text;
const auto write = testing::write_text;

// A fresh home directory with the context that points at it. `directory` has to stay declared
// before `context`: members are initialised in declaration order, and the context's initialiser
// reads the directory's path. The space in the executable's path makes missing quoting show up,
// and the empty `path_variable` is why the status output later says that agents are not found on
// PATH.
struct Home {
    testing::TempDir directory;
    IntegrationContext context{
        .home = directory.path(), .executable = "/opt/Pimlet App/pimlet", .path_variable = ""};

    [[nodiscard]] std::filesystem::path at(const char* relative) const {
        return directory.path() / relative;
    }

    // A failed ASSERT in this void helper returns from the helper only; the calling test runs on
    // and may report follow-on failures. The context is read at each call, so a test can change it
    // between two installs.
    void install(const std::string& agent) const {
        auto plan = plan_install(agent, context);
        ASSERT_TRUE(plan.has_value()) << plan.error();
        ASSERT_TRUE(apply_plan(*plan).has_value());
    }
    void remove(const std::string& agent) const {
        auto plan = plan_remove(agent, context);
        ASSERT_TRUE(plan.has_value()) << plan.error();
        ASSERT_TRUE(apply_plan(*plan).has_value());
    }
    [[nodiscard]] HooksState state(const std::string& agent) const {
        return integration_status(agent, context).hooks;
    }
};

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
int count_of(const std::string& text, const std::string& needle) {
    int found = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++found;
    return found;
}

TEST(AgentIntegrations, InstallsReinstallsAndRemovesEachAgentsHooks) {
    // `event` is one hook name that must be present as a key, while `events` is how many times the
    // signal command must appear in the whole file.
    const struct {
        const char* agent;
        const char* file;
        const char* event;
        int events;
    } agents[] = {{"claude", ".claude/settings.json", "PermissionRequest", 8},
                  {"gemini", ".gemini/settings.json", "BeforeTool", 6},
                  {"codex", ".codex/hooks.json", "UserPromptSubmit", 4}};
    for (const auto& agent : agents) {
        Home home;
        EXPECT_EQ(home.state(agent.agent), HooksState::not_installed) << agent.agent;
        home.install(agent.agent);
        const std::string installed = read(home.at(agent.file));
        const auto settings = nlohmann::json::parse(installed);
        ASSERT_TRUE(settings["hooks"].contains(agent.event)) << installed;
        // The installed executable, by its absolute path, quoted for the shell that runs hooks.
        EXPECT_EQ(count_of(installed,
                           "'/opt/Pimlet App/pimlet' signal --agent " + std::string(agent.agent)),
                  agent.events)
            << installed;
        EXPECT_EQ(home.state(agent.agent), HooksState::installed) << agent.agent;

        // Installing again changes nothing; after a move of the executable it rewrites, once.
        EXPECT_TRUE(plan_install(agent.agent, home.context)->changes.empty()) << agent.agent;
        // Stands in for a move of the executable: the file still holds the old path, so the status
        // has to come from comparing it with the context, not merely from finding hooks there.
        home.context.executable = "/usr/bin/pimlet";
        EXPECT_EQ(home.state(agent.agent), HooksState::out_of_date) << agent.agent;
        home.install(agent.agent);
        const std::string moved = read(home.at(agent.file));
        // The two counts work together. An unchanged total shows that the old commands were
        // replaced and not added to (Claude stays at 8, not 16), and the zero below shows that no
        // command kept the old path.
        EXPECT_EQ(count_of(moved, "signal --agent"), agent.events) << moved;
        EXPECT_EQ(count_of(moved, "/opt/Pimlet App"), 0) << moved;
        EXPECT_EQ(home.state(agent.agent), HooksState::installed) << agent.agent;

        home.remove(agent.agent);
        // For Codex this reads hooks.json only; what happens to config.toml has tests of its own
        // further down.
        EXPECT_EQ(count_of(read(home.at(agent.file)), "pimlet"), 0) << read(home.at(agent.file));
        EXPECT_EQ(home.state(agent.agent), HooksState::not_installed) << agent.agent;
    }
}

TEST(AgentIntegrations, KeepsEverythingOfTheUsersAndABackup) {
    Home home;
    // PreToolUse is an event that the install hooks as well, so the merge must extend an existing
    // list there, not just add new keys beside the user's.
    const std::string users = R"json({
  "model": "opus",
  "hooks": {
    "Stop": [{"hooks": [{"type": "command", "command": "notify-send done"}]}],
    "PreToolUse": [{"matcher": "Bash", "hooks": [{"type": "command", "command": "audit-bash", "timeout": 5}]}]
  },
  "permissions": {"allow": ["Bash(ls:*)"]}
})json";
    write(home.at(".claude/settings.json"), users);
    home.install("claude");
    const auto installed = nlohmann::json::parse(read(home.at(".claude/settings.json")));
    EXPECT_EQ(installed["model"], "opus");
    EXPECT_EQ(installed["permissions"], nlohmann::json::parse(users)["permissions"]);
    // Index 0 must still be the user's entry, so whatever the install adds to a list has to come
    // after what was there.
    EXPECT_EQ(installed["hooks"]["Stop"][0]["hooks"][0]["command"], "notify-send done");
    EXPECT_EQ(installed["hooks"]["PreToolUse"][0]["matcher"], "Bash");
    // The user's Bash group plus one added group.
    EXPECT_EQ(installed["hooks"]["PreToolUse"].size(), 2u);
    // Compared as text, not as JSON: the backup has to keep the user's layout, which the checks on
    // the rewritten file do not cover.
    EXPECT_EQ(read(home.at(".claude/settings.json.pimlet-backup")), users);

    home.remove("claude");
    // Compared after parsing, so layout may differ but content may not. An empty list left behind
    // under an event the user never configured would fail here.
    EXPECT_EQ(nlohmann::json::parse(read(home.at(".claude/settings.json"))),
              nlohmann::json::parse(users));
    // A file with nothing of Pimlet's in it is not even rewritten.
    EXPECT_TRUE(plan_remove("claude", home.context)->changes.empty());
}

TEST(AgentIntegrations, KeepsCodexConfigAsWrittenAndPutsNotifyBeforeTheFirstTable) {
    Home home;
    // Values over several lines whose lines look like a table header or a notify key are neither.
    const std::string top =
        "# my codex settings\n"
        "model = \"gpt-5\"  # the default\n"
        "approval_policy = \"on-request\"\n"
        "developer_instructions = \"\"\"\n"
        "notify = [\"not a key\"]\n"
        "[not.a.table]\n"
        "\"\"\"\n"
        "writable_roots = [\n"
        "  [\"/tmp\"],   # kept as written\n"
        "]\n"
        "\n";
    // In TOML a key belongs to the table header above it. The `notify` here is therefore
    // `tui.notify`, and a block appended at the end of this file would land in `[tui]` as well,
    // which is why it has to go before the first header.
    const std::string tables =
        "[model_providers.local]\n"
        "base_url = \"http://127.0.0.1:9999/v1\"\n"
        "[tui]\n"
        "notify = true  # a key of the table, not the notify program\n";
    write(home.at(".codex/config.toml"), top + tables);
    home.install("codex");
    // An exact match of the whole file: the block sits between the two halves and not one byte of
    // either changes. The path with a space is a single element of the TOML array, so it carries
    // no shell quotes, unlike the JSON hooks.
    EXPECT_EQ(read(home.at(".codex/config.toml")),
              top +
                  "# >>> pimlet: agent state (pimlet integrations remove codex takes this out)\n"
                  "notify = [\"/opt/Pimlet App/pimlet\", \"signal\", \"--agent\", \"codex\"]\n"
                  "# <<< pimlet\n" +
                  tables);
    EXPECT_EQ(home.state("codex"), HooksState::installed);
    home.remove("codex");
    // Removal gives back the original bytes, with no blank line or marker left where the block
    // stood.
    EXPECT_EQ(read(home.at(".codex/config.toml")), top + tables);
}

TEST(AgentIntegrations, FindsTheUsersCodexNotifyInEachFormTomlAllows) {
    const struct {
        const char* form;
        const char* config;
        const char* reason;  // the same with --chain, unless it is chained
    } forms[] = {
        {"one line", "notify = [\"my-notifier\"]\n", "notify program of its own"},
        {"a quoted key", "'notify' = [\"my-notifier\"]  # mine\n", "notify program of its own"},
        {"over several lines", "notify = [\n  \"my-notifier\",\n]\n", "cannot edit line by line"},
        {"an escaped key", "\"noti\\u0066y\" = [\"my-notifier\"]\n", "cannot edit line by line"},
        {"dotted keys", "notify.program = \"my-notifier\"\n", "cannot edit line by line"},
        {"a table", "model = \"gpt-5\"\n[notify]\nprogram = \"my-notifier\"\n",
         "cannot edit line by line"},
    };
    for (const auto& form : forms) {
        for (const bool chain : {false, true}) {
            // These two forms are refused only without chaining, so the chained pass leaves them
            // out: six forms in two passes, less two, make ten refusals. Wrapping the pointer in a
            // string_view makes this compare the text and not the addresses.
            if (chain && std::string_view(form.reason) == "notify program of its own") continue;
            Home home;
            write(home.at(".codex/config.toml"), form.config);
            const auto plan = plan_install("codex", home.context, chain);
            // Has to be an ASSERT, because the next check reads `plan.error()`, which may only be
            // read when there is no plan.
            ASSERT_FALSE(plan.has_value()) << form.form;
            EXPECT_NE(plan.error().find(form.reason), std::string::npos)
                << form.form << ": " << plan.error();
        }
    }
}

TEST(AgentIntegrations, ChainsTheUsersOwnCodexNotifyAndPutsItBackOnRemoval) {
    Home home;
    // The second argument is in single quotes and the line ends in a comment, so the test can tell
    // a restored line from one generated anew.
    const std::string config =
        "model = \"gpt-5\"\nnotify = [\"notify-send\", 'Codex is done']  # "
        "mine\n\n[tui]\nshow_tooltips = false\n";
    write(home.at(".codex/config.toml"), config);
    auto chained = plan_install("codex", home.context, true);
    ASSERT_TRUE(chained.has_value()) << chained.error();
    ASSERT_TRUE(apply_plan(*chained).has_value());
    const std::string installed = read(home.at(".codex/config.toml"));
    // The user's program and its argument follow `--then` as separate elements, and the
    // single-quoted string is now written in double quotes.
    EXPECT_NE(
        installed.find(
            "notify = [\"/opt/Pimlet App/pimlet\", \"signal\", \"--agent\", \"codex\", \"--then\", "
            "\"notify-send\", \"Codex is done\"]"),
        std::string::npos)
        << installed;
    // The needle starts with a line break, so only lines that begin with the key count. TOML does
    // not allow a key twice, so the user's own line cannot stay active beside the new one.
    EXPECT_EQ(count_of(installed, "\nnotify ="), 1) << "one notify key: " << installed;
    EXPECT_EQ(home.state("codex"), HooksState::installed);
    home.remove("codex");
    const std::string removed = read(home.at(".codex/config.toml"));
    // The single quotes and the trailing comment are back, although the installed line had neither
    // in that form.
    EXPECT_NE(removed.find("notify = [\"notify-send\", 'Codex is done']  # mine\n"),
              std::string::npos)
        << removed;
    // Below the header the restored line would turn into `tui.notify`.
    EXPECT_LT(removed.find("notify = "), removed.find("[tui]"));

    // A notify value that is no plain list of strings is not guessed at.
    Home odd;
    write(odd.at(".codex/config.toml"), "notify = [\n  \"a\",\n]\n");
    EXPECT_FALSE(plan_install("codex", odd.context, true).has_value());
}

TEST(AgentIntegrations, RefusesAndWritesNothing) {
    struct Refusal {
        const char* name;
        const char* agent;
        const char* file;
        const char* text;
        const char* reason;
    };
    const Refusal refusals[] = {
        {"JSON that does not parse", "claude", ".claude/settings.json", "{\"hooks\": {",
         "does not parse"},
        {"hooks that are not an object", "gemini", ".gemini/settings.json", "{\"hooks\": []}",
         "not an object"},
        {"a notify program of the user's", "codex", ".codex/config.toml",
         "notify = [\"my-notifier\"]\n[tui]\n", "notify program of its own"},
        {"TOML that does not parse", "codex", ".codex/config.toml",
         "model = \"gpt-5\"\n[tui\nshow_tooltips = false\n", "not valid TOML (line 2, column"},
    };
    for (const auto& refusal : refusals) {
        Home home;
        write(home.at(refusal.file), refusal.text);
        const auto plan = plan_install(refusal.agent, home.context);
        ASSERT_FALSE(plan.has_value()) << refusal.name;
        EXPECT_NE(plan.error().find(refusal.reason), std::string::npos) << plan.error();
        // A refusal must leave no trace: the file keeps its bytes, and no backup appears beside
        // it.
        EXPECT_EQ(read(home.at(refusal.file)), refusal.text) << refusal.name;
        EXPECT_FALSE(std::filesystem::exists(home.at(refusal.file).string() + ".pimlet-backup"))
            << refusal.name;
    }

    // Nor is Pimlet's block taken out of a file that no longer parses.
    Home broken;
    broken.install("codex");
    const std::string edited =
        read(broken.at(".codex/config.toml")) + "model = \"gpt-5\"\nmodel = \"o3\"\n";
    write(broken.at(".codex/config.toml"), edited);
    const auto removal = plan_remove("codex", broken.context);
    ASSERT_FALSE(removal.has_value());
    EXPECT_NE(removal.error().find("not valid TOML (line 5, column"), std::string::npos)
        << removal.error();
    EXPECT_EQ(read(broken.at(".codex/config.toml")), edited);

    Home linked;
    // The target holds valid, empty JSON, so the link itself is the only ground for refusing.
    write(linked.at("dotfiles/claude.json"), "{}");
    std::filesystem::create_directories(linked.at(".claude"));
    std::filesystem::create_symlink(linked.at("dotfiles/claude.json"),
                                    linked.at(".claude/settings.json"));
    const auto through_link = plan_install("claude", linked.context);
    ASSERT_FALSE(through_link.has_value());
    EXPECT_NE(through_link.error().find("symbolic link"), std::string::npos);
    EXPECT_EQ(read(linked.at("dotfiles/claude.json")), "{}");

    if (::geteuid() != 0) {  // root may write any file
        Home locked;
        // Valid content again, so that the refusal can only come from the file's mode.
        write(locked.at(".gemini/settings.json"), "{}");
        ::chmod(locked.at(".gemini/settings.json").c_str(), 0400);
        const auto plan = plan_install("gemini", locked.context);
        ASSERT_FALSE(plan.has_value());
        EXPECT_NE(plan.error().find("cannot be written"), std::string::npos);
    }

    // A file changed between the plan shown and the click writes nothing.
    Home raced;
    // Planned while the file does not exist yet. The write below creates it, so the plan no longer
    // matches the disk and applying it must fail and leave the new content alone.
    auto plan = plan_install("claude", raced.context);
    write(raced.at(".claude/settings.json"), "{\"model\": \"haiku\"}");
    EXPECT_FALSE(apply_plan(*plan).has_value());
    EXPECT_EQ(read(raced.at(".claude/settings.json")), "{\"model\": \"haiku\"}");
}

TEST(IntegrationsCommand, AsksBeforeWritingUnlessTold) {
    Home home;
    // Feeds `answer` to the command as its input and returns the exit status. `out_text` receives
    // normal output followed by errors, so a check on it does not tell which of the two streams
    // carried the text.
    const auto run = [&](std::vector<std::string_view> arguments, const std::string& answer,
                         std::string* out_text = nullptr) {
        std::istringstream answers(answer);
        std::ostringstream out;
        std::ostringstream errors;
        const int status = run_integrations_command(arguments, home.context, answers, out, errors);
        if (out_text) *out_text = out.str() + errors.str();
        return status;
    };
    std::string shown;
    // A declined question ends with status 1, but the planned change has been shown by then, with
    // the full path of the file to be created.
    EXPECT_EQ(run({"install", "gemini"}, "n\n", &shown), 1);
    EXPECT_NE(shown.find("Create " + home.at(".gemini/settings.json").string()), std::string::npos)
        << shown;
    EXPECT_FALSE(std::filesystem::exists(home.at(".gemini/settings.json")));
    EXPECT_EQ(run({"install", "gemini"}, "y\n"), 0);
    EXPECT_EQ(home.state("gemini"), HooksState::installed);
    // With no input to read, success shows that `--yes` takes the place of the answer.
    EXPECT_EQ(run({"install", "claude", "--yes"}, ""), 0);
    EXPECT_EQ(run({"status"}, "", &shown), 0);
    EXPECT_NE(shown.find("claude: not found on PATH; hooks installed"), std::string::npos) << shown;
    EXPECT_NE(shown.find("codex: not found on PATH; hooks not installed"), std::string::npos)
        << shown;
    // Removal also succeeds on empty input: it does not wait for a confirmation.
    EXPECT_EQ(run({"remove", "claude"}, ""), 0);
    EXPECT_EQ(home.state("claude"), HooksState::not_installed);
    write(home.at(".codex/config.toml"), "notify = [\"mine\"]\n");
    // `--yes` answers the question but does not override a refusal, which ends with status 1 like
    // a declined install.
    EXPECT_EQ(run({"install", "codex", "--yes"}, "", &shown), 1);
    EXPECT_NE(shown.find("notify program of its own"), std::string::npos) << shown;
    // Status 2 is kept for wrong usage: no command, no agent, an unknown agent, and `--yes` on a
    // removal, which does not take it.
    for (const auto& wrong : std::vector<std::vector<std::string_view>>{
             {}, {"install"}, {"install", "aider"}, {"remove", "codex", "--yes"}}) {
        EXPECT_EQ(run(wrong, ""), 2);
    }
}

}  // namespace
}  // namespace pimlet
