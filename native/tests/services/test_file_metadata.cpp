/*
 * Checks how a path is turned into the name, resolved path, size and extension of a file. Two text
 * functions, for the last component and for the extension, are tested on strings alone; stat_file
 * is tested on real files in a temporary directory, since links, folders and system errors need a
 * file system. Names with bytes that are not UTF-8 appear throughout, because the results must
 * still be valid text for the JSON form checked at the end.
 */
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "services/file_metadata.h"
#include "services/path_name.h"
#include "services/process_test_support.h"

namespace pimlet {
namespace {

using testing::TempDir;
using testing::write_file;

struct NameCase {
    const char* path;
    // No value when the path ends in no name, as for the root or a parent reference.
    std::optional<std::string> component;
};

TEST(LastPathComponent, NamesTheLastNamedComponent) {
    // Trailing slashes and a trailing "." are skipped to reach "src", but a trailing ".." gives
    // nothing: the name it leads to is not in the text.
    const NameCase cases[] = {
        {"/home/ada/Report.PDF", "Report.PDF"},
        {"Report.PDF", "Report.PDF"},
        {"/home/ada/src/", "src"},
        {"/home/ada/src/.", "src"},
        {"/home/ada/src//", "src"},
        {"/", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
        {"/home/..", std::nullopt},
        {"..", std::nullopt},
        {"/.profile", ".profile"},
    };
    for (const auto& c : cases) {
        auto component = last_path_component(c.path);
        EXPECT_EQ(component ? std::optional<std::string>(*component) : std::nullopt, c.component)
            << c.path;
    }
}

TEST(FileExtension, IsTheTextAfterTheLastDotUnlessTheOnlyDotStartsTheName) {
    // A dot at the very start does not begin an extension, so ".profile" has none. In "..hidden"
    // the last dot is the second character, which makes "hidden" the extension.
    const std::pair<const char*, const char*> cases[] = {
        {"Report.PDF", "PDF"},    {"archive.tar.gz", "gz"},
        {".profile", ""},         {"Makefile", ""},
        {".config.json", "json"}, {"trailing.", ""},
        {"..hidden", "hidden"},   {"", ""},
    };
    for (const auto& [name, extension] : cases) {
        EXPECT_EQ(file_extension(name), extension) << name;
    }
}

// The temporary directory may itself lie behind a symbolic link, so expected paths are resolved
// too. The file must exist, or canonical throws.
std::string canonical_text(const std::filesystem::path& path) {
    return std::filesystem::canonical(path).string();
}

struct FileCase {
    std::string file_name;
    std::string contents;
    std::string expected_name;
    std::string expected_extension;
};

TEST(StatFile, DescribesRealFilesByNameSizeAndLowerCasedExtension) {
    TempDir directory;
    // Lower-casing reaches beyond ASCII: the bytes C3 84 become C3 A4. A name that is not UTF-8 is
    // replaced by "file" as a whole, yet its extension is judged separately, so "txt" survives and
    // a lone FF gives an empty one. The split literals keep the B of the name out of the hex
    // escape before it.
    const FileCase cases[] = {
        {"Report.PDF", "12345", "Report.PDF", "pdf"},
        {"archive.tar.gz", "", "archive.tar.gz", "gz"},
        {".profile", "export A=1\n", ".profile", ""},
        {"Makefile", "all:\n", "Makefile", ""},
        {"\xC3\x9C"
         "BER.\xC3\x84\xC3\x96",
         "x",
         "\xC3\x9C"
         "BER.\xC3\x84\xC3\x96",
         "\xC3\xA4\xC3\xB6"},
        {"bad\xFF.txt", "x", "file", "txt"},
        {"name.\xFF", "x", "file", ""},
    };
    for (const auto& c : cases) {
        const auto path = directory.path() / c.file_name;
        write_file(path, c.contents);
        auto metadata = stat_file(path.string());
        ASSERT_TRUE(metadata.has_value()) << c.file_name << ": " << metadata.error();
        EXPECT_EQ(metadata->name, c.expected_name) << c.file_name;
        EXPECT_EQ(metadata->size_bytes, c.contents.size()) << c.file_name;
        EXPECT_EQ(metadata->extension, c.expected_extension) << c.file_name;
    }
}

TEST(StatFile, ReportsTheResolvedPathWithReplacementCharactersForInvalidBytes) {
    TempDir directory;
    // The folder must exist, as the system looks up "sub" before it follows "..".
    std::filesystem::create_directory(directory.path() / "sub");
    write_file(directory.path() / "notes.txt", "hello");
    write_file(directory.path() / "bad\xFF.txt", "x");

    auto through_dots = stat_file((directory.path() / "sub" / ".." / "notes.txt").string());
    ASSERT_TRUE(through_dots.has_value());
    EXPECT_EQ(through_dots->path, canonical_text(directory.path() / "notes.txt"));

    auto invalid = stat_file((directory.path() / "bad\xFF.txt").string());
    ASSERT_TRUE(invalid.has_value());
    // The name is appended by hand because the byte FF is expected as the three bytes of the
    // replacement character, which is not the name on disk.
    EXPECT_EQ(invalid->path, canonical_text(directory.path()) + "/bad\xEF\xBF\xBD.txt");
}

TEST(StatFile, FollowsSymbolicLinksToTheTargetPathAndSize) {
    TempDir directory;
    write_file(directory.path() / "target.MD", "# twelve ch\n");
    std::filesystem::create_symlink(directory.path() / "target.MD", directory.path() / "link");

    auto metadata = stat_file((directory.path() / "link").string());
    ASSERT_TRUE(metadata.has_value());
    EXPECT_EQ(metadata->path, canonical_text(directory.path() / "target.MD"));
    // Name and extension come from the resolved target; the link's own name, which has no
    // extension, does not show.
    EXPECT_EQ(metadata->name, "target.MD");
    EXPECT_EQ(metadata->size_bytes, 12u);
    EXPECT_EQ(metadata->extension, "md");
}

TEST(StatFile, ReportsADirectoryByItsOwnEntrySize) {
    TempDir directory;
    std::filesystem::create_directory(directory.path() / "folder.d");
    // Far larger than the folder's own entry, so a size that added up the contents would differ.
    write_file(directory.path() / "folder.d" / "big", std::string(100000, 'x'));
    // The word struct is needed because a function has the same name.
    struct stat info {};
    ASSERT_EQ(stat((directory.path() / "folder.d").c_str(), &info), 0);

    auto metadata = stat_file((directory.path() / "folder.d").string());
    ASSERT_TRUE(metadata.has_value());
    EXPECT_EQ(metadata->size_bytes, static_cast<uint64_t>(info.st_size));
    EXPECT_EQ(metadata->extension, "d");
}

TEST(StatFile, NamesTheRootDirectoryFile) {
    auto metadata = stat_file("/");
    ASSERT_TRUE(metadata.has_value());
    // The root has no last component, so the name falls back to the same word as for unreadable
    // names.
    EXPECT_EQ(metadata->name, "file");
    EXPECT_EQ(metadata->path, "/");
    EXPECT_EQ(metadata->extension, "");
}

TEST(StatFile, FailsWithTheSystemTextAndErrorNumber) {
    TempDir directory;
    write_file(directory.path() / "plain.txt", "x");
    std::filesystem::create_symlink(directory.path() / "gone", directory.path() / "dangling");
    // A dangling link fails like a missing file because links are followed. The length 9 keeps the
    // NUL and the text after it; without it the path would be /tmp, which normally exists.
    const std::pair<std::string, int> cases[] = {
        {(directory.path() / "missing.txt").string(), ENOENT},
        {(directory.path() / "dangling").string(), ENOENT},
        {"", ENOENT},
        {(directory.path() / "plain.txt" / "inside").string(), ENOTDIR},
        {std::string("/tmp\0/etc", 9), EINVAL},
    };
    for (const auto& [path, error_number] : cases) {
        auto metadata = stat_file(path);
        ASSERT_FALSE(metadata.has_value()) << path;
        EXPECT_EQ(metadata.error(), std::string(std::strerror(error_number)) + " (os error " +
                                        std::to_string(error_number) + ")")
            << path;
    }
    // Spells one message out in full, so the wording is fixed independently of strerror.
    EXPECT_EQ(stat_file((directory.path() / "missing.txt").string()).error(),
              "No such file or directory (os error 2)");
}

TEST(FileMetadataJson, HasNamePathSizeThenExtension) {
    // Comparing the dumped text pins the order of the keys as well as their values.
    EXPECT_EQ(to_json(FileMetadata{"a.txt", "/x/a.txt", 5, "txt"}).dump(),
              R"({"name":"a.txt","path":"/x/a.txt","size_bytes":5,"extension":"txt"})");
}

}  // namespace
}  // namespace pimlet
