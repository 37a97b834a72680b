// The file browser's model on real temporary directories.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ui/FileBrowser.h"

namespace fs = std::filesystem;

namespace {

// Builds small directory trees on disk, points a FileBrowser at them and checks its public fields
// after each step. Each fixture test gets its own directory, root, made before the test and
// removed after it. A browser lists its directory when constructed, so files made earlier appear
// at once, while later ones need setDirectory, refresh or open to relist. Listings are compared
// through labels, which captures order and completeness, or through find when one entry matters.
// Tests that depend on denied permissions add those cases only when not run as root, because root
// bypasses such checks.
class FileBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string, and it holds the real directory name only after the call succeeds.
        std::string pattern = (fs::temp_directory_path() / "filumen-browser-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        // Some tests take permissions away from "locked". They are given back first, since a
        // directory that cannot be read and searched cannot be emptied. The error_code overloads
        // keep tests without such a directory from throwing here.
        fs::permissions(root / "locked", fs::perms::owner_all, ignored);
        fs::remove_all(root, ignored);
    }

    // The temporary stream is closed at the end of the statement, so the content is on disk when
    // touch returns. Parent directories are not created and must exist already.
    void touch(const fs::path& relative) { std::ofstream(root / relative) << "v 0 0 0\n"; }

    static std::vector<std::string> labels(const FileBrowser& browser) {
        std::vector<std::string> result;
        for (const BrowserEntry& entry : browser.entries) {
            result.push_back(entry.label);
        }
        return result;
    }

    // Compares the raw name, not the label, so names with invalid UTF-8 can be looked up too. The
    // pointer refers into browser.entries: use it before anything rebuilds the listing. It is null
    // when no entry has the name.
    static const BrowserEntry* find(const FileBrowser& browser, const std::string& name) {
        for (const BrowserEntry& entry : browser.entries) {
            if (entry.name == name) {
                return &entry;
            }
        }
        return nullptr;
    }

    fs::path root;
};

TEST_F(FileBrowserTest, StartsOnItsDirectoryWithTheFixedConfiguration) {
    touch("a.obj");
    FileBrowser browser(root);
    EXPECT_EQ(browser.width, 700);
    EXPECT_EQ(browser.height, 450);
    EXPECT_EQ(browser.title, "file browser");
    EXPECT_EQ(browser.currentDirectory, root);
    EXPECT_EQ(labels(browser), (std::vector<std::string>{"[D] ..", "[F] a.obj"}));
    EXPECT_TRUE(browser.typeFilters.empty());
    EXPECT_TRUE(browser.statusText.empty());
    EXPECT_FALSE(browser.hasSelected());
    EXPECT_FALSE(browser.openRequested);
}

TEST_F(FileBrowserTest, TheApplicationBrowserShowsTheWorkingDirectory) {
    // Holds only as long as nothing changes the process's working directory between the
    // construction of the global browser and this test.
    EXPECT_EQ(fileBrowser.defaultDirectory, fs::current_path());
    EXPECT_EQ(fileBrowser.currentDirectory, fs::current_path());
}

TEST_F(FileBrowserTest, PopupIdCarriesTheTitleAndIsUniquePerInstance) {
    FileBrowser first(root);
    FileBrowser second(root);
    first.setTitle("Open Line-Data File");
    second.setTitle("Open Line-Data File");
    EXPECT_EQ(first.title, "Open Line-Data File");
    // rfind with start position 0 can match only at the beginning, so a result of 0 means "starts
    // with". Dear ImGui does not display what follows "##" but does hash it, which lets two
    // browsers share a title without sharing a popup.
    EXPECT_EQ(first.popupId.rfind("Open Line-Data File##filebrowser_", 0), 0u);
    EXPECT_NE(first.popupId, second.popupId);
}

TEST_F(FileBrowserTest, ListsDirectoriesFirstThenFilesInCaseFoldedOrder) {
    fs::create_directory(root / "Data");
    // Created out of order, so that a listing in creation order would fail. "b.obj" and "B.obj"
    // are two files only on a case-sensitive file system.
    for (const char* name : {"b.obj", "B.obj", "a.obj", "_x.obj", "1.obj"}) {
        touch(name);
    }
    FileBrowser browser(root);
    EXPECT_EQ(labels(browser),
              (std::vector<std::string>{"[D] ..", "[D] Data", "[F] 1.obj", "[F] _x.obj",
                                        "[F] a.obj", "[F] b.obj", "[F] B.obj"}));
}

TEST_F(FileBrowserTest, SortsPunctuationAfterLettersAndNonAsciiLast) {
    for (const char* name : {"\xC3\xA9", "~", "{", "Z", "z", "B", "b", "A", "a", "_", "1"}) {
        touch(name);
    }
    FileBrowser browser(root);
    // "_" comes before the letters, although plain ASCII puts it after the capitals: capitals are
    // ranked beside their small letters, and "_" (95) is below "a" (97). "{" and "~" are above "z"
    // and so follow the letters.
    EXPECT_EQ(labels(browser), (std::vector<std::string>{
                                   "[D] ..", "[F] 1", "[F] _", "[F] a", "[F] A", "[F] b", "[F] B",
                                   "[F] z", "[F] Z", "[F] {", "[F] ~", "[F] \xC3\xA9"}));
}

TEST_F(FileBrowserTest, SortKeyNumbers) {
    const BrowserEntry directory{true, "aAZ\x80\xFF", "", {}};
    // The first number is the kind, 0 for a directory and 1 for a file, which puts directories
    // first. Each byte then gives twice its lowercase code, plus one for a capital: "a" is 2 * 97
    // = 194, "A" 195, "Z" 2 * 122 + 1 = 245. Bytes from 0x80 up count as negative chars and wrap:
    // 0x80 becomes 0xFFFFFF80, doubled 0xFFFFFF00, which sorts them last.
    EXPECT_EQ(sortKey(directory),
              (std::vector<uint32_t>{0, 194, 195, 245, 0xFFFFFF00u, 0xFFFFFFFEu}));
    const BrowserEntry file{false, "{", "", {}};
    EXPECT_EQ(sortKey(file), (std::vector<uint32_t>{1, 246}));
}

TEST_F(FileBrowserTest, EntriesCarryNameExtensionAndKind) {
    fs::create_directory(root / "scans.d");
    // The names cover the extension rules of std::filesystem: only the last suffix counts, and a
    // leading dot starts a name rather than an extension, so ".obj" has none.
    for (const char* name : {"scan.obj", "a.tar.gz", "README", ".obj", "$system"}) {
        touch(name);
    }
    // A link is listed as the kind of its target, so "linked" must appear as a directory; "broken"
    // has no target and must not appear.
    fs::create_directory_symlink(root / "scans.d", root / "linked");
    fs::create_symlink(root / "nowhere", root / "broken");
    FileBrowser browser(root);

    struct Expected {
        const char* name;
        bool isDirectory;
        const char* extension;
    };
    const Expected cases[] = {{"..", true, ""},           {"scans.d", true, ".d"},
                              {"linked", true, ""},       {"scan.obj", false, ".obj"},
                              {"a.tar.gz", false, ".gz"}, {"README", false, ""},
                              {".obj", false, ""},        {"$system", false, ""}};
    for (const Expected& expected : cases) {
        SCOPED_TRACE(expected.name);
        const BrowserEntry* entry = find(browser, expected.name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->isDirectory, expected.isDirectory);
        EXPECT_EQ(entry->extension, fs::path(expected.extension));
        EXPECT_EQ(entry->label,
                  (expected.isDirectory ? "[D] " : "[F] ") + std::string(expected.name));
    }
    EXPECT_EQ(find(browser, "broken"), nullptr);
    // With the eight distinct names found above, an equal count proves that nothing else was
    // listed.
    EXPECT_EQ(browser.entries.size(), std::size(cases));
}

// One item that cannot be examined must not cost the user the rest of the folder: it is left
// out, counted, and the status line says so; broken links stay left out without a word.
TEST_F(FileBrowserTest, ItemsThatCannotBeExaminedAreLeftOutAndCounted) {
    struct Case {
        const char* why;
        const char* folder;  // listed, below root
        std::vector<std::string> labels;
        const char* status;  // pattern of the status line
    };
    std::vector<Case> cases = {
        {"symbolic-link loops", "loops", {"[D] ..", "[D] sub", "[F] plain.obj"},
         "3 items cannot be examined and are not listed; the first: (loop|ping|pong) "
         "\\(Too many levels of symbolic links\\)"}};
    fs::create_directories(root / "loops" / "sub");
    std::ofstream(root / "loops" / "plain.obj") << "l\n";
    // "loop" points to itself, and "ping" and "pong" to each other, which makes the three items of
    // the expected count. "broken" fails differently, with a missing target, and is not counted.
    // Directory order is unspecified, so the pattern accepts any of the three as the first.
    fs::create_symlink("loop", root / "loops" / "loop");
    fs::create_symlink("pong", root / "loops" / "ping");
    fs::create_symlink("ping", root / "loops" / "pong");
    fs::create_symlink("nowhere", root / "loops" / "broken");
    // A folder that may be read but not searched: its names are known, their kinds are not.
    if (geteuid() != 0) {
        fs::create_directory(root / "locked");
        std::ofstream(root / "locked" / "plain.obj") << "l\n";
        // Set after the file is written, because without search permission nothing can be created
        // inside. Reading alone still yields the names.
        fs::permissions(root / "locked", fs::perms::owner_read);
        cases.push_back({"no search permission", "locked", {"[D] .."},
                         "1 item cannot be examined and is not listed: plain\\.obj "
                         "\\(Permission denied\\)"});
    }
    for (const Case& listing : cases) {
        SCOPED_TRACE(listing.why);
        FileBrowser browser(root);
        EXPECT_TRUE(browser.setDirectory(root / listing.folder));
        EXPECT_EQ(browser.currentDirectory, root / listing.folder);
        EXPECT_EQ(labels(browser), listing.labels);
        EXPECT_TRUE(browser.statusText.empty()) << browser.statusText;
        // regex_match has to cover the whole line, so additional text fails as well. The count
        // reaches the user through statusLine() while statusText, which holds the errors of failed
        // changes, stays empty.
        EXPECT_TRUE(std::regex_match(browser.statusLine(), std::regex(listing.status)))
            << browser.statusLine();

        EXPECT_TRUE(browser.setDirectory(root));
        EXPECT_EQ(browser.statusLine(), "") << "the count belongs to the listing it was made for";
    }
}

// Labels and status texts are shown as they are, so they must be valid UTF-8; the name keeps
// its bytes, since it is what gets opened.
TEST_F(FileBrowserTest, LabelsAndStatusTextAreValidUtf8) {
    // A lone 0xE9 byte is not valid UTF-8. The label is expected to carry U+FFFD, the bytes EF BF
    // BD, in its place.
    touch("caf\xE9.obj");
    FileBrowser browser(root);
    const BrowserEntry* entry = find(browser, "caf\xE9.obj");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->label, "[F] caf\xEF\xBF\xBD.obj");
    EXPECT_EQ(entry->extension, fs::path(".obj"));

    EXPECT_FALSE(browser.setDirectory(root / "gone\xE9"));
    EXPECT_NE(browser.statusText.find("gone\xEF\xBF\xBD"), std::string::npos) << browser.statusText;
}

TEST_F(FileBrowserTest, EmptyDirectoryListsOnlyTheParentEntry) {
    FileBrowser browser(root);
    EXPECT_EQ(labels(browser), std::vector<std::string>{"[D] .."});
}

TEST_F(FileBrowserTest, TypeFiltersAreLowercasedAndDistinct) {
    FileBrowser browser(root);
    // Starts away from 0 so that the check below shows setTypeFilters resetting the index.
    browser.typeFilterIndex = 1;
    browser.setTypeFilters({".obj", ".OBJ", ".Txt", ".obj"});
    // Four filters become two: they are compared after lowercasing, and the first occurrence keeps
    // its place.
    EXPECT_EQ(browser.typeFilters, (std::vector<std::string>{".obj", ".txt"}));
    EXPECT_EQ(browser.typeFilterIndex, 0u);
}

TEST_F(FileBrowserTest, MatchesTheActiveFilterWithoutRegardToCase) {
    for (const char* name : {"MESH.OBJ", "mesh.obj.bak", ".obj", "plain.obj", "notes"}) {
        touch(name);
    }
    FileBrowser browser(root);
    browser.setTypeFilters({".obj"});
    std::vector<std::string> passing;
    for (const BrowserEntry& entry : browser.entries) {
        if (!entry.isDirectory && browser.matchesTypeFilter(entry.extension)) {
            passing.push_back(entry.name.string());
        }
    }
    // "mesh.obj.bak" has the extension ".bak" and ".obj" has none, so neither passes although both
    // names contain ".obj".
    EXPECT_EQ(passing, (std::vector<std::string>{"MESH.OBJ", "plain.obj"}));

    // One past the single filter, so the index selects none.
    browser.typeFilterIndex = 1;
    EXPECT_TRUE(browser.matchesTypeFilter(".bak")) << "no active filter passes everything";
    browser.setTypeFilters({});
    EXPECT_TRUE(browser.matchesTypeFilter(""));
}

// A filter of several extensions passes each of them, and no part of one.
TEST_F(FileBrowserTest, AFilterOfSeveralTypesPassesEachOfThem) {
    FileBrowser browser(root);
    // One filter string can list several extensions separated by ";". The cases below include a
    // prefix (".vt") and the separator itself, which a plain substring search would let through.
    browser.setTypeFilters({".obj;.VTK;.csv"});
    const std::vector<std::pair<const char*, bool>> cases = {
        {".obj", true}, {".vtk", true}, {".CSV", true}, {".vt", false}, {".obj;", false},
        {".tck", false}, {"", false}, {";", false}};
    for (const auto& [extension, passes] : cases) {
        EXPECT_EQ(browser.matchesTypeFilter(extension), passes) << extension;
    }
}

TEST_F(FileBrowserTest, SettingFiltersKeepsListingAndSelection) {
    touch("a.txt");
    FileBrowser browser(root);
    browser.selection = {"a.txt"};
    browser.setTypeFilters({".obj"});
    // The filter does not remove entries from the listing; it is applied by asking
    // matchesTypeFilter for each entry.
    EXPECT_EQ(labels(browser), (std::vector<std::string>{"[D] ..", "[F] a.txt"}));
    EXPECT_EQ(browser.getSelected(), root / "a.txt");
}

TEST_F(FileBrowserTest, FailedChangeStaysOnTheShownDirectory) {
    touch("kept.obj");
    touch("plain-file");
    fs::create_directory(root / "locked");
    struct Case {
        const char* target;
        const char* why;
    };
    std::vector<Case> cases = {{"missing", "No such file or directory"},
                               {"plain-file", "Not a directory"}};
    if (geteuid() != 0) {
        fs::permissions(root / "locked", fs::perms::none);
        cases.push_back({"locked", "Permission denied"});
    }
    for (const Case& failing : cases) {
        SCOPED_TRACE(failing.target);
        // Removes what the previous round created. Otherwise the constructor would already list
        // "added.obj", and finding it later would not prove a rebuild.
        fs::remove(root / "added.obj");
        FileBrowser browser(root);
        browser.selection = {"kept.obj"};
        touch("added.obj");

        EXPECT_FALSE(browser.setDirectory(root / failing.target));
        EXPECT_EQ(browser.currentDirectory, root);
        EXPECT_NE(find(browser, "added.obj"), nullptr) << "the listing is rebuilt";
        EXPECT_TRUE(browser.selection.empty());
        EXPECT_EQ(browser.statusText.rfind("error: ", 0), 0u) << browser.statusText;
        EXPECT_NE(browser.statusText.find(failing.why), std::string::npos) << browser.statusText;
        EXPECT_NE(browser.statusText.find(failing.target), std::string::npos) << browser.statusText;
    }
}

TEST_F(FileBrowserTest, StatusTextStaysAcrossLaterSuccessfulChanges) {
    fs::create_directory(root / "sub");
    FileBrowser browser(root);
    browser.setDirectory(root / "missing");
    // Copied, since the next change could alter the browser's own string. Moving on successfully
    // must not hide the error; open() clears it, as OpenRelistsAndResetsTheRequest checks.
    const std::string message = browser.statusText;
    EXPECT_TRUE(browser.setDirectory(root / "sub"));
    EXPECT_EQ(browser.currentDirectory, root / "sub");
    EXPECT_EQ(browser.statusText, message);
}

TEST_F(FileBrowserTest, UnusableFallbackLeadsToTheDefaultDirectory) {
    fs::create_directory(root / "sub");
    FileBrowser browser(root);
    // Moves away from the default directory first, so that ending on root shows a real return to
    // it rather than a browser that never moved.
    ASSERT_TRUE(browser.setDirectory(root / "sub"));
    EXPECT_FALSE(browser.changeDirectory(root / "missing", root / "also-missing"));
    EXPECT_EQ(browser.currentDirectory, root);
    EXPECT_NE(browser.statusText.find("missing"), std::string::npos);
    // "also-missing" contains "missing", so the check before this one would accept either name;
    // this one rules out the fallback.
    EXPECT_EQ(browser.statusText.find("also-missing"), std::string::npos)
        << "the message names the asked-for directory: " << browser.statusText;
}

TEST_F(FileBrowserTest, UnlistableDefaultDirectoryLeavesAUsableBrowser) {
    fs::create_directory(root / "gone");
    fs::create_directory(root / "other");
    FileBrowser browser(root / "gone");
    // Removed only after construction, so the asked-for directory, the shown one and the default
    // are all unlistable. The parent entry must remain as a way out.
    fs::remove(root / "gone");

    EXPECT_FALSE(browser.setDirectory(root / "missing"));
    EXPECT_EQ(browser.currentDirectory, root / "gone");
    EXPECT_EQ(labels(browser), std::vector<std::string>{"[D] .."});
    EXPECT_NE(browser.statusText.find("gone"), std::string::npos) << browser.statusText;

    EXPECT_TRUE(browser.setDirectory(root / "other"));
    EXPECT_EQ(browser.currentDirectory, root / "other");
}

TEST_F(FileBrowserTest, ConstructionOnAMissingDirectoryDoesNotThrow) {
    const FileBrowser browser(root / "missing");
    EXPECT_EQ(browser.currentDirectory, root / "missing");
    EXPECT_EQ(labels(browser), std::vector<std::string>{"[D] .."});
    EXPECT_EQ(browser.statusText.rfind("error: ", 0), 0u) << browser.statusText;
}

TEST_F(FileBrowserTest, DirectoriesAreShownInNormalAbsoluteForm) {
    fs::create_directory(root / "sub");
    FileBrowser browser(root);
    // Appending an empty path adds a trailing slash, which must disappear along with "." and "..",
    // except for the root directory, which consists of nothing else.
    const struct {
        fs::path asked;
        fs::path shown;
    } cases[] = {{root / "sub" / ".." / "sub" / "", root / "sub"},
                 {root / "." / "sub" / "", root / "sub"},
                 {"/..", "/"},
                 {"/", "/"}};
    for (const auto& change : cases) {
        SCOPED_TRACE(change.asked);
        EXPECT_TRUE(browser.setDirectory(change.asked));
        EXPECT_EQ(browser.currentDirectory, change.shown);
    }
}

TEST_F(FileBrowserTest, RefreshDropsVanishedSelectionsAndShowsNewFiles) {
    touch("a.obj");
    touch("b.obj");
    FileBrowser browser(root);
    browser.selection = {"a.obj", "b.obj"};
    fs::remove(root / "a.obj");
    touch("c.obj");

    browser.refresh();
    // Only the selected name that still exists survives; the new file is listed but not selected.
    EXPECT_EQ(browser.selection, std::set<fs::path>{"b.obj"});
    EXPECT_EQ(labels(browser), (std::vector<std::string>{"[D] ..", "[F] b.obj", "[F] c.obj"}));
    EXPECT_TRUE(browser.statusText.empty());
}

TEST_F(FileBrowserTest, RefreshOfARemovedDirectoryShowsTheError) {
    fs::create_directory(root / "sub");
    std::ofstream(root / "sub" / "a.obj") << "\n";
    FileBrowser browser(root / "sub");
    browser.selection = {"a.obj"};
    fs::remove_all(root / "sub");

    browser.refresh();
    EXPECT_EQ(labels(browser), std::vector<std::string>{"[D] .."});
    EXPECT_TRUE(browser.selection.empty());
    EXPECT_EQ(browser.statusText.rfind("error: ", 0), 0u) << browser.statusText;
}

TEST_F(FileBrowserTest, OpenRelistsAndResetsTheRequest) {
    FileBrowser browser(root);
    // Leaves an error in statusText for open() to clear. It comes before the selection is set
    // because a failed change empties the selection.
    browser.setDirectory(root / "missing");
    browser.confirmed = true;
    browser.selection = {"old.obj"};
    touch("new.obj");

    browser.open();
    EXPECT_TRUE(browser.openRequested);
    EXPECT_FALSE(browser.hasSelected());
    EXPECT_TRUE(browser.selection.empty());
    EXPECT_TRUE(browser.statusText.empty());
    EXPECT_NE(find(browser, "new.obj"), nullptr);
}

TEST_F(FileBrowserTest, OpenOnARemovedDirectoryStillOpensWithTheError) {
    fs::create_directory(root / "sub");
    FileBrowser browser(root / "sub");
    fs::remove(root / "sub");

    browser.open();
    // The request is made even though the listing failed, so the dialog can appear and show the
    // error.
    EXPECT_TRUE(browser.openRequested);
    EXPECT_EQ(labels(browser), std::vector<std::string>{"[D] .."});
    EXPECT_EQ(browser.statusText.rfind("error: ", 0), 0u) << browser.statusText;
}

TEST_F(FileBrowserTest, GetSelectedJoinsTheFirstSelectedName) {
    FileBrowser browser(root);
    EXPECT_EQ(browser.getSelected(), root) << "empty selection gives the shown directory";
    // The selection is a sorted set, so the first name is "a.obj" whatever order the names were
    // given in.
    browser.selection = {"b.obj", "a.obj"};
    EXPECT_EQ(browser.getSelected(), root / "a.obj");
    EXPECT_TRUE(browser.getSelected().is_absolute());

    browser.confirmed = true;
    browser.clearSelected();
    EXPECT_TRUE(browser.selection.empty());
    EXPECT_FALSE(browser.hasSelected());
}

TEST(MountedVolumes, OffersRemovableAndNetworkVolumesOfTheUser) {
    // Lines have the form of the Linux mount table: device, mount point, type, options and two
    // numbers. Octal escapes stand for special characters: \040 is 32, a space, and \134 is 92, a
    // backslash. An incomplete escape such as \9 stays as written.
    std::istringstream table(
        "/dev/sda1 / ext4 rw 0 0\n"
        "tmpfs /media tmpfs rw 0 0\n"
        "/dev/sdb1 /media/me/USB\\040STICK vfat rw 0 0\n"
        "/dev/sdb1 /media/me/USB\\040STICK vfat rw 0 0\n"
        "/dev/sdc1 /mnt ext4 rw 0 0\n"
        "/dev/sdd1 /mnt/data\\134x ext4 rw 0 0\n"
        "/dev/sde1 /mntx ext4 rw 0 0\n"
        "server:/a /run/media/me/NAS nfs rw 0 0\n"
        "server:/b /run/media/other/NAS nfs rw 0 0\n"
        "\n"
        "/dev/sdf1 /media/odd\\9 ext4 rw 0 0\n");
    // Results keep the table's order and repeats are dropped. "/mnt" itself counts but "/media"
    // itself does not, "/mntx" shows that whole path components are compared, and below /run/media
    // only the given user's folder is taken.
    EXPECT_EQ(mountedVolumes(table, "me"),
              (std::vector<fs::path>{"/media/me/USB STICK", "/mnt", "/mnt/data\\x",
                                     "/run/media/me/NAS", "/media/odd\\9"}));
}

TEST_F(FileBrowserTest, PlacesStartWithTheRootAndOfferTheHomeDirectory) {
    const char* savedHome = std::getenv("HOME");
    // Copied because setenv may invalidate the pointer getenv returned.
    const std::string saved = savedHome != nullptr ? savedHome : "";
    // The trailing slash must be gone from the offered place, which is compared with root below.
    setenv("HOME", (root.string() + "/").c_str(), 1);
    FileBrowser browser(root);
    // Restored right after construction, before an assertion can leave the test early. A variable
    // that was not set is removed again rather than left empty.
    savedHome != nullptr ? setenv("HOME", saved.c_str(), 1) : unsetenv("HOME");

    ASSERT_FALSE(browser.places.empty());
    EXPECT_EQ(browser.places[0].directory, "/");
    EXPECT_EQ(browser.places[0].label, "/");
    bool homeOffered = false;
    for (const Place& place : browser.places) {
        homeOffered = homeOffered || (place.directory == root && place.label == "~");
        EXPECT_TRUE(fs::is_directory(place.directory)) << place.directory;
    }
    EXPECT_TRUE(homeOffered);
}

}  // namespace
