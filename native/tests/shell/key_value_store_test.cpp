/*
 * Checks the JSON stores on disk, the registry that hands them out by file name, and the choice
 * and permissions of the data folder. A KeyValueStore reads its file when opened, keeps changes in
 * memory and writes them only on save. The registry opens a store at the first request for a name
 * and returns the same one afterwards, so callers see each other's unsaved changes.
 */
#include "shell/key_value_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "scoped_fixtures.h"
#include "shell/data_directory.h"
#include "shell/store_registry.h"

namespace pimlet::shell {
namespace {

using testing::read_text;
using testing::write_text;

mode_t mode_of(const std::filesystem::path& path) {
    // Only the permission bits are kept, so the file type does not disturb the comparison.
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 0777;
}

TEST(KeyValueStore, ValuesSurviveASaveAndAReopen) {
    pimlet::testing::TempDir folder;
    const auto file = folder.path() / "sessions.json";
    auto store = KeyValueStore::open(file, 1);
    store.set("tabs", nlohmann::ordered_json::array({{{"name", "zsh"}, {"emoji", "🐚"}}}));
    store.set("version", 2);
    ASSERT_TRUE(store.save());

    const auto reopened = KeyValueStore::open(file, 2);
    EXPECT_EQ(reopened.keys(), (std::vector<std::string>{"tabs", "version"}));
    EXPECT_EQ(reopened.get("version"), nlohmann::ordered_json(2));
    EXPECT_EQ((*reopened.get("tabs"))[0]["emoji"], "🐚");
    EXPECT_FALSE(reopened.get("missing"));
}

TEST(KeyValueStore, ChangesStayInMemoryUntilSaved) {
    pimlet::testing::TempDir folder;
    const auto file = folder.path() / "preferences.json";
    auto store = KeyValueStore::open(file, 1);
    store.set("theme", "dark");
    EXPECT_FALSE(std::filesystem::exists(file));
    ASSERT_TRUE(store.save());
    store.remove("theme");
    // The removal was never saved, so a second store opened on the file still finds the theme.
    EXPECT_TRUE(KeyValueStore::open(file, 2).get("theme"));
}

TEST(KeyValueStore, SavedFileIsPrivateAndNoTemporaryFileRemains) {
    pimlet::testing::TempDir folder;
    const auto file = folder.path() / "commands.json";
    // The file exists beforehand with mode 0644, so the check below shows that a save sets 0600
    // and does not carry over the old mode.
    write_text(file, "{}");
    ::chmod(file.c_str(), 0644);
    auto store = KeyValueStore::open(file, 1);
    store.set("k", "v");
    ASSERT_TRUE(store.save());
    EXPECT_EQ(mode_of(file), 0600u);
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        ++entries;
    }
    // A second entry would be a temporary file that the save left behind.
    EXPECT_EQ(entries, 1u);
}

TEST(KeyValueStore, AFileThatDoesNotParseIsMovedAsideAndTheStoreStartsEmpty) {
    // Valid JSON is not enough: an array or a string at the top level is set aside as well, and so
    // are an empty file and text after the closing brace.
    const std::vector<std::string> broken = {"{\"tabs\": [", "[1, 2]", "", "\"text\"",
                                             "{} trailing"};
    for (const auto& contents : broken) {
        SCOPED_TRACE(contents);
        pimlet::testing::TempDir folder;
        const auto file = folder.path() / "sessions.json";
        write_text(file, contents);

        // The second argument becomes the suffix of the name the broken file is moved to.
        const auto store = KeyValueStore::open(file, 1765700000);

        const auto aside = folder.path() / "sessions.json.corrupt-1765700000";
        EXPECT_TRUE(store.keys().empty());
        ASSERT_EQ(store.set_aside(), aside);
        EXPECT_EQ(read_text(aside), contents);
        // The file is moved, not copied, so a later save writes a new one and the broken contents
        // stay available under the other name.
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

TEST(KeyValueStore, SaveReportsTheFailedCallWhenTheFolderIsUnusable) {
    pimlet::testing::TempDir folder;
    // An ordinary file sits where the folder should be. Opening a store below it still gives a
    // store, and the problem is reported only by save, when it cannot create its temporary file
    // there.
    write_text(folder.path() / "not-a-folder", "");
    const auto store = KeyValueStore::open(folder.path() / "not-a-folder" / "x.json", 1);
    const auto saved = store.save();
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().find("failed to mkostemp"), std::string::npos) << saved.error();
}

TEST(StoreRegistry, OneStorePerFileNameSharedByEveryCaller) {
    pimlet::testing::TempDir folder;
    StoreRegistry registry(folder.path() / "data", [] { return int64_t{1}; });
    auto first = registry.store("commands.json");
    ASSERT_TRUE(first);
    (*first)->set("a", 1);
    auto again = registry.store("commands.json");
    ASSERT_TRUE(again);
    // This compares the pointers, so it asks for the same store and not merely equal contents. The
    // value read next was never saved, which a second store on the file could not know.
    EXPECT_EQ(*first, *again);
    EXPECT_EQ((*again)->get("a"), nlohmann::ordered_json(1));
    EXPECT_NE(*registry.store("sessions.json"), *first);
}

TEST(StoreRegistry, CreatesItsPrivateFolderOnFirstUse) {
    pimlet::testing::TempDir folder;
    // Neither "share" nor the folder inside it exists yet, so the registry has to create the
    // parent too.
    const auto data = folder.path() / "share" / "com.tollen.pimlet";
    StoreRegistry registry(data, [] { return int64_t{1}; });
    ASSERT_TRUE(registry.store("commands.json"));
    EXPECT_EQ(mode_of(data), 0700u);
}

TEST(StoreRegistry, RefusesNamesThatAreNotPlainFileNames) {
    // Spaces are allowed, but a leading dot, either kind of slash and control characters are not.
    // The explicit length of 5 keeps the zero byte and the "x" after it; otherwise the name would
    // be a plain "nul" and pass.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"commands.json", true},
        {"sessions.json", true},
        {"my store", true},
        {"", false},
        {"../escape.json", false},
        {"a/b.json", false},
        {".window-state.json", false},
        {".", false},
        {"..", false},
        {"back\\slash", false},
        {std::string("nul\0x", 5), false},
        {"tab\tname", false},
    };
    for (const auto& [name, valid] : cases) {
        EXPECT_EQ(StoreRegistry::is_valid_file_name(name), valid) << name;
    }
}

TEST(DataDirectory, FollowsXdgDataHomeAndFallsBackToHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // An XDG value that is unset, empty or relative is ignored in favour of the home folder. If
    // that is not an absolute path either, the answer is an empty path and not one relative to the
    // current folder.
    const Case cases[] = {
        {"/x/data", "/home/u", "/x/data/com.tollen.pimlet"},
        {nullptr, "/home/u", "/home/u/.local/share/com.tollen.pimlet"},
        {"", "/home/u", "/home/u/.local/share/com.tollen.pimlet"},
        {"relative/data", "/home/u", "/home/u/.local/share/com.tollen.pimlet"},
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(data_directory_from(c.xdg, c.home), std::filesystem::path(c.expected))
            << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
}

TEST(DataDirectory, TightensAnExistingFolderTo0700) {
    pimlet::testing::TempDir folder;
    const auto data = folder.path() / "com.tollen.pimlet";
    std::filesystem::create_directory(data);
    ::chmod(data.c_str(), 0755);
    // A folder that already exists is no error, but its mode must still be corrected, here from
    // 0755.
    ASSERT_TRUE(ensure_private_directory(data));
    EXPECT_EQ(mode_of(data), 0700u);
}

}  // namespace
}  // namespace pimlet::shell
