// Files written whole or not at all: replaceFile and writeNewFile, with a write that fails
// part-way (tests/platform/FileSizeLimit.h).
#include "platform/SafeFile.h"

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/data/TestFolder.h"
#include "tests/platform/FileSizeLimit.h"

namespace {

namespace fs = std::filesystem;

using SafeFileTest = TestFolder;

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lists one level only, directories included, so a temporary file left behind by a write shows up
// as an extra name.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The mask drops the file type bits of st_mode. If stat fails, the zeroed struct gives 0.
mode_t permissionsOf(const fs::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

TEST_F(SafeFileTest, ReplaceFileWritesTheWholeFileAndKeepsLinksAndPermissions) {
    const fs::path created = directory / "created.ini";
    // An error_code converts to true when it holds an error, so EXPECT_FALSE means the write
    // succeeded.
    EXPECT_FALSE(replaceFile(created, "first"));
    EXPECT_EQ(contentOf(created), "first");

    const fs::path privateFile = writeFile("private.ini", "old");
    ::chmod(privateFile.c_str(), 0600);
    EXPECT_FALSE(replaceFile(privateFile, "new"));
    EXPECT_EQ(contentOf(privateFile), "new");
    // Replacing the contents must not widen access: a new file put in place with default
    // permissions would usually be readable by others.
    EXPECT_EQ(permissionsOf(privateFile), 0600u);

    // A settings file kept elsewhere through a link: the file behind it changes, the link stays.
    fs::create_directory(directory / "kept");
    const fs::path kept = writeFile("kept/settings.ini", "old");
    // A relative link target is resolved from the link's own folder, not from the working
    // directory, so replaceFile has to follow it from there.
    fs::create_symlink("kept/settings.ini", directory / "linked.ini");
    EXPECT_FALSE(replaceFile(directory / "linked.ini", "through the link"));
    EXPECT_TRUE(fs::is_symlink(directory / "linked.ini"));
    EXPECT_EQ(contentOf(kept), "through the link");

    // Both folders are checked, since a leftover could lie beside the link or beside the file
    // behind it.
    EXPECT_EQ(namesIn(directory), (std::set<std::string>{"created.ini", "private.ini", "kept", "linked.ini"}));
    EXPECT_EQ(namesIn(directory / "kept"), std::set<std::string>{"settings.ini"});
}

TEST_F(SafeFileTest, AFailedWriteKeepsTheOldFileAndLeavesNothingBehind) {
    // The old 3000 bytes fit under the limit of 8192 set below, while the new 20000 do not, so
    // writing them fails after some bytes have already gone out.
    const std::string old(3000, 'o');
    const fs::path settings = writeFile("settings.ini", old);
    const std::string larger(20000, 'n');
    fs::path written = "untouched";
    std::error_code replaced;
    std::error_code added;
    {
        // The limit holds for the whole process and ends with this block, so the checks below run
        // without it.
        const FileSizeLimit limit(8192);
        replaced = replaceFile(settings, larger);
        added = writeNewFile(directory, [](int attempt) { return "new-" + std::to_string(attempt); }, larger, written);
    }
    EXPECT_EQ(replaced, std::errc::file_too_large) << replaced.message();
    EXPECT_EQ(added, std::errc::file_too_large) << added.message();
    EXPECT_EQ(contentOf(settings), old);
    // The output path is set only on success; after a failure it keeps the caller's value.
    EXPECT_EQ(written, "untouched");
    EXPECT_EQ(namesIn(directory), std::set<std::string>{"settings.ini"});
}

// Attempts count from 1, and a taken name leads to the next one. The second call starts over,
// finds 1 to 3 taken and gets 4.
TEST_F(SafeFileTest, WriteNewFileTakesTheFirstFreeNameAndReplacesNone) {
    writeFile("shot-1.png", "taken");
    writeFile("shot-2.png", "taken");
    const FileNameChoice nameFor = [](int attempt) { return "shot-" + std::to_string(attempt) + ".png"; };
    fs::path written;
    ASSERT_FALSE(writeNewFile(directory, nameFor, "third", written));
    EXPECT_EQ(written, directory / "shot-3.png");
    ASSERT_FALSE(writeNewFile(directory, nameFor, "fourth", written));
    EXPECT_EQ(written, directory / "shot-4.png");
    EXPECT_EQ(contentOf(directory / "shot-1.png"), "taken");
    EXPECT_EQ(contentOf(directory / "shot-2.png"), "taken");
    EXPECT_EQ(contentOf(directory / "shot-3.png"), "third");
    EXPECT_EQ(contentOf(directory / "shot-4.png"), "fourth");
    EXPECT_EQ(namesIn(directory).size(), 4u);

    // A folder that is not there: the reason, and no name.
    written.clear();
    // A missing folder fails for any name, so the search has to end with this error instead of
    // trying further attempts.
    EXPECT_EQ(writeNewFile(directory / "gone", nameFor, "lost", written), std::errc::no_such_file_or_directory);
    EXPECT_TRUE(written.empty());
}

}  // namespace
