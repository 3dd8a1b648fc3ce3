/*
 * Exercises TranscriptStore on real files in a fresh temporary folder: saving, loading, removing,
 * and what becomes of files it cannot use. A load has layers: the outer result says whether the
 * request itself was acceptable, contents holds the text if a usable file was there, and set_aside
 * names where an unusable one was moved. Tests plant damaged files, links and leftovers directly
 * in the folder, then look at both the answer and the names left on disk. The last test kills a
 * saving process to check that a save replaces the file whole.
 */
#include "shell/transcript_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "scoped_fixtures.h"

namespace pimlet::shell {
namespace {

using testing::read_text;
using testing::write_text;

constexpr const char* kId = "0b6f1c2e-9a4d-4c1b-8f3e-2d7a5e6b9c01";

// The text is the same on every call with the same padding, so tests compare against a fresh call
// instead of keeping a copy. Padding made of plain letters needs no escaping and adds exactly one
// byte per character, which the size cap test relies on.
std::string transcript_text(const std::string& padding = "") {
    return nlohmann::json{{"version", 1},
                          {"savedAt", 1700000000000},
                          {"messages", {{{"kind", "command"}, {"text", "ls" + padding}}}}}
        .dump();
}

// root must stay declared before store, whose initializer uses its path. The clock is fixed at 42,
// so the names of files moved aside can be predicted.
struct StoreFixture {
    pimlet::testing::TempDir root;
    TranscriptStore store{root.path() / "transcripts", [] { return int64_t{42}; }};
    [[nodiscard]] std::filesystem::path file(const std::string& id = kId) const {
        return store.folder() / (id + ".json");
    }
    // Names in the folder, sorted.
    [[nodiscard]] std::vector<std::string> names() const {
        std::vector<std::string> out;
        // With an error code, a folder that does not exist yet gives an empty list instead of an
        // exception.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(store.folder(), error)) {
            out.push_back(entry.path().filename().string());
        }
        std::ranges::sort(out);
        return out;
    }
};

mode_t mode_of(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    // Keeps the permission bits and drops the file type, so the result compares directly with 0600
    // or 0700.
    return info.st_mode & 0777;
}

TEST(TranscriptStore, SavedTextComesBackFromAPrivateFileInAPrivateFolder) {
    StoreFixture fixture;
    ASSERT_TRUE(fixture.store.save(kId, transcript_text()));
    EXPECT_EQ(mode_of(fixture.file()), 0600u);
    EXPECT_EQ(mode_of(fixture.store.folder()), 0700u);
    const auto loaded = fixture.store.load(kId);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->contents, transcript_text());
    EXPECT_FALSE(loaded->set_aside);
    // A single name also shows that the save left no temporary file behind.
    EXPECT_EQ(fixture.names(), std::vector<std::string>{std::string(kId) + ".json"});
}

TEST(TranscriptStore, NothingKeptIsNoErrorAndNoFile) {
    StoreFixture fixture;
    const auto loaded = fixture.store.load(kId);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->contents);
    EXPECT_FALSE(loaded->set_aside);
    // Removing what is not there counts as success, so callers need not check first.
    EXPECT_TRUE(fixture.store.remove(kId));
    EXPECT_TRUE(fixture.store.remove_all());
}

TEST(TranscriptStore, OnlyIdsTheAppMakesBecomeFileNames) {
    StoreFixture fixture;
    // The explicit length of 5 keeps the null byte inside its string; without it the id would end
    // as "ab" and test something else. The 65 letters exceed the longest id allowed.
    const std::pair<std::string, bool> cases[] = {
        {kId, true},
        {"0123456789abcdef", true},
        {"", false},
        {"../sessions", false},
        {"a/b", false},
        {"..", false},
        {".hidden", false},
        {"-rf", false},
        {"ABCDEF", false},
        {"abc.json", false},
        {std::string("ab\0cd", 5), false},
        {"ab\\cd", false},
        {std::string(65, 'a'), false},
    };
    for (const auto& [id, valid] : cases) {
        SCOPED_TRACE(id);
        // The order matters for valid ids: the save makes the file, the load finds it, and the
        // remove leaves the folder empty for the check after the loop. An invalid id must be
        // refused by all three calls.
        EXPECT_EQ(TranscriptStore::is_valid_id(id), valid);
        EXPECT_EQ(fixture.store.save(id, transcript_text()).has_value(), valid);
        EXPECT_EQ(fixture.store.load(id).has_value(), valid);
        EXPECT_EQ(fixture.store.remove(id).has_value(), valid);
    }
    // Nothing but the valid ids' files was ever made, inside the folder or beside it.
    // Each valid one was removed again.
    EXPECT_TRUE(fixture.names().empty());
    // The one entry is the transcripts folder. Had "../sessions" been accepted, its file would
    // appear here as a second.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fixture.root.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(TranscriptStore, TextOverTheCapIsRefusedAndTheKeptOneStays) {
    StoreFixture fixture;
    ASSERT_TRUE(fixture.store.save(kId, transcript_text()));
    // The unpadded text already counts towards the cap, so the padding fills just the rest.
    const std::string at_cap =
        transcript_text(std::string(TranscriptStore::kByteCap - transcript_text().size(), 'x'));
    ASSERT_EQ(at_cap.size(), TranscriptStore::kByteCap);
    // One trailing space keeps the JSON valid, so size is the only ground for refusal.
    const auto over = fixture.store.save(kId, at_cap + " ");
    ASSERT_FALSE(over);
    EXPECT_NE(over.error().find("cap"), std::string::npos);
    EXPECT_EQ(read_text(fixture.file()), transcript_text());
    // The cap is inclusive, and a text of exactly that size must load again as well.
    ASSERT_TRUE(fixture.store.save(kId, at_cap));
    EXPECT_EQ(fixture.store.load(kId)->contents, at_cap);
}

TEST(TranscriptStore, AHugeFileIsMovedAsideUnread) {
    StoreFixture fixture;
    ASSERT_TRUE(fixture.store.save(kId, transcript_text()));
    // A gigabyte, sparse: reading it whole would take seconds and a gigabyte of memory.
    ASSERT_EQ(::truncate(fixture.file().c_str(), off_t{1} << 30), 0);
    const auto loaded = fixture.store.load(kId);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->contents);
    ASSERT_TRUE(loaded->set_aside);
    // The new name is the old one plus ".corrupt-" and the clock's value, here 42.
    EXPECT_EQ(loaded->set_aside->filename().string(), std::string(kId) + ".json.corrupt-42");
    // The full size shows that the file was moved as it was, neither cut nor replaced.
    EXPECT_EQ(std::filesystem::file_size(*loaded->set_aside), uintmax_t{1} << 30);
    EXPECT_FALSE(std::filesystem::exists(fixture.file()));
}

TEST(TranscriptStore, WhatIsNotATranscriptOfThisVersionIsMovedAside) {
    const std::pair<const char*, std::string> cases[] = {
        {"truncated", transcript_text().substr(0, 30)},
        {"empty", ""},
        {"an array", "[1,2]"},
        {"no version", R"({"messages":[]})"},
        {"a version as text", R"({"version":"1","messages":[]})"},
        {"a future version", R"({"version":2,"messages":[]})"},
        {"no messages", R"({"version":1})"},
        {"messages not a list", R"({"version":1,"messages":{}})"},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        // Each case gets its own folder; with the clock fixed, files moved aside from different
        // cases would otherwise share one name.
        StoreFixture fixture;
        write_text(fixture.file(), text);
        const auto loaded = fixture.store.load(kId);
        ASSERT_TRUE(loaded);
        EXPECT_FALSE(loaded->contents);
        ASSERT_TRUE(loaded->set_aside);
        // The bytes survive unchanged, so whatever was in the file can still be recovered by hand.
        EXPECT_EQ(read_text(*loaded->set_aside), text);
        EXPECT_FALSE(std::filesystem::exists(fixture.file()));
    }
}

TEST(TranscriptStore, ALinkOrAFolderInAFilesPlaceIsMovedAsideNotFollowed) {
    StoreFixture fixture;
    // The link's target is a valid transcript on purpose: following the link would return
    // contents, so their absence shows that the link itself was rejected.
    write_text(fixture.root.path() / "secret", transcript_text());
    std::filesystem::create_directories(fixture.store.folder());
    std::filesystem::create_symlink(fixture.root.path() / "secret", fixture.file());
    const auto linked = fixture.store.load(kId);
    ASSERT_TRUE(linked);
    EXPECT_FALSE(linked->contents);
    EXPECT_TRUE(linked->set_aside);
    EXPECT_EQ(read_text(fixture.root.path() / "secret"), transcript_text());

    const std::string other = "1234abcd";
    // Makes a folder whose own name ends in ".json", right where the transcript file would be.
    std::filesystem::create_directories(fixture.file(other));
    const auto folder = fixture.store.load(other);
    ASSERT_TRUE(folder);
    EXPECT_FALSE(folder->contents);
    EXPECT_TRUE(folder->set_aside);
}

TEST(TranscriptStore, RemovingForgetsOneOrAllWithTheirLeftovers) {
    StoreFixture fixture;
    const std::string other = "feedbeef-0000";
    ASSERT_TRUE(fixture.store.save(kId, transcript_text()));
    ASSERT_TRUE(fixture.store.save(other, transcript_text()));
    ASSERT_TRUE(fixture.store.remove(kId));
    EXPECT_EQ(fixture.names(), std::vector<std::string>{other + ".json"});

    // Plants one file moved aside earlier and one unfinished temporary, which starts with a dot.
    // Together with the kept transcript, remove_all has three kinds of file to clear.
    write_text(fixture.store.folder() / (other + ".json.corrupt-7"), "{");
    write_text(fixture.store.folder() / ("." + other + ".json.tmp-abcdef"), "{\"ver");
    ASSERT_TRUE(fixture.store.remove_all());
    EXPECT_TRUE(fixture.names().empty());
}

TEST(TranscriptStore, StaleTemporariesGoAndKeptFilesStay) {
    StoreFixture fixture;
    ASSERT_TRUE(fixture.store.save(kId, transcript_text()));
    // This temporary was written only a moment ago and still has to go, so a fresh file is not
    // spared for its age.
    write_text(fixture.store.folder() / ("." + std::string(kId) + ".json.tmp-Zx81aQ"), "{\"ver");
    fixture.store.remove_stale_temporaries();
    EXPECT_EQ(fixture.names(), std::vector<std::string>{std::string(kId) + ".json"});
}

TEST(TranscriptStore, AFailedWriteSaysWhyAndLeavesTheKeptFile) {
    StoreFixture fixture;
    ASSERT_TRUE(fixture.store.save(kId, transcript_text()));
    // A folder that cannot hold files: its place taken by a file (a read-only folder would not
    // stop root, who runs the tests in CI).
    pimlet::testing::TempDir other;
    write_text(other.path() / "transcripts", "not a folder");
    const TranscriptStore blocked(other.path() / "transcripts", [] { return int64_t{1}; });
    const auto saved = blocked.save(kId, transcript_text());
    ASSERT_FALSE(saved);
    // The system's own reason must reach the caller in the error text, not just the fact of
    // failure.
    EXPECT_NE(saved.error().find("Not a directory"), std::string::npos) << saved.error();
    // The file standing in the folder's place must not be deleted or overwritten to make room.
    EXPECT_EQ(read_text(other.path() / "transcripts"), "not a folder");

    EXPECT_EQ(read_text(fixture.file()), transcript_text());
}

// Saves by another process, killed at a random moment: the file is the old text or a new one.
TEST(TranscriptStore, AKillDuringSavesLeavesAWholeFile) {
    StoreFixture fixture;
    ASSERT_TRUE(fixture.store.save(kId, transcript_text()));
    // The delay before each kill is 1000 + (round * 7919) % 20000 microseconds: 1000 in round 0,
    // 8919 in round 1 and 4757 in round 3. The kills thus spread over about 1 to 21 ms and repeat
    // in every run.
    for (int round = 0; round < 40; ++round) {
        const pid_t pid = fork();
        if (pid == 0) {
            // The child loops until it is killed, so it never returns into the test or runs the
            // fixture's destructor, which would delete the folder the parent still uses. Each text
            // is one byte longer than the last.
            for (int n = 0;; ++n) {
                (void)fixture.store.save(kId, transcript_text(std::string(200000 + n, 'y')));
            }
        }
        ::usleep(static_cast<useconds_t>(1000 + (round * 7919) % 20000));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        // The child has been reaped by now, so nothing writes while the parent loads and clears
        // temporaries.
        const auto loaded = fixture.store.load(kId);
        ASSERT_TRUE(loaded);
        ASSERT_TRUE(loaded->contents) << "round " << round << " left a broken file";
        fixture.store.remove_stale_temporaries();
    }
    // A leading dot marks a temporary, so none of the killed saves may have left one.
    for (const auto& name : fixture.names()) EXPECT_FALSE(name.starts_with(".")) << name;
}

}  // namespace
}  // namespace pimlet::shell
