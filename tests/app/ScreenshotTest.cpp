// Saving screenshots (saveScreenshot) without a window: names, two savers at once, a full disk, a
// read-only folder, a stem too long for the folder. Every case checks the files on disk.
#include "app/Screenshot.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tests/data/TestFolder.h"
#include "tests/platform/FileSizeLimit.h"
#include "tests/render/PictureCheck.h"

namespace {

namespace fs = std::filesystem;

using ScreenshotTest = TestFolder;

const std::string saved = "Screenshot saved: ";
const std::string failed = "Screenshot failed: ";

// 2025-03-07 12:04:09 local time, as in the names "...-20250307-120409.png".
std::time_t noon() {
    std::tm local{};
    local.tm_year = 2025 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 7;
    local.tm_hour = 12;
    local.tm_min = 4;
    local.tm_sec = 9;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets environment variables for one test and puts back what they were.
class Environment {
public:
    ~Environment() {
        for (const auto& [name, value] : previous) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    // An empty value removes the variable.
    void set(const std::string& name, const std::string& value) {
        if (previous.count(name) == 0) {
            const char* current = std::getenv(name.c_str());
            previous[name] = current ? std::optional<std::string>(current) : std::nullopt;
        }
        if (value.empty()) {
            ::unsetenv(name.c_str());
        } else {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
    }

private:
    std::map<std::string, std::optional<std::string>> previous;
};

// Mounts a tmpfs on a folder for as long as it lives, in a mount namespace of this process alone,
// so that a test that dies leaves no mount behind. Needs root (CAP_SYS_ADMIN); `mounted` says
// whether it worked.
class Tmpfs {
public:
    Tmpfs(const fs::path& mountPoint, const char* options, unsigned long flags) : folder(mountPoint) {
        mounted = inPrivateMountNamespace() &&
                  ::mount("filumen-test", folder.c_str(), "tmpfs", flags, options) == 0;
    }
    ~Tmpfs() {
        if (mounted) {
            ::umount2(folder.c_str(), MNT_DETACH);
        }
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;
    bool mounted = false;

private:
    static bool inPrivateMountNamespace() {
        static const bool entered = ::unshare(CLONE_NEWNS) == 0 &&
                                    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        return entered;
    }
    fs::path folder;
};

// A folder no file can be created in: for root, whom permission bits do not stop, a read-only
// tmpfs on it; for anyone else, mode 0555. `reason` is what creating a file there fails with;
// empty when the folder could not be made read-only.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const fs::path& path) : folder(path) {
        fs::create_directories(folder);
        if (::geteuid() == 0) {
            tmpfs.emplace(folder, "size=64k", MS_RDONLY);
            reason = tmpfs->mounted ? std::make_error_code(std::errc::read_only_file_system).message() : "";
        } else {
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
            reason = std::make_error_code(std::errc::permission_denied).message();
        }
    }
    ~ReadOnlyFolder() {
        tmpfs.reset();
        fs::permissions(folder, fs::perms::owner_all);
    }
    std::string reason;

private:
    fs::path folder;
    std::optional<Tmpfs> tmpfs;
};

TEST_F(ScreenshotTest, NamesTheDatasetAndTheTimeAndNeverReplacesAFile) {
    const std::vector<uint8_t> pixels = noisePixels(4, 4, 1);
    const struct {
        std::string dataset;
        std::string name;
    } cases[] = {
        {"", "filumen-20250307-120409.png"},
        {"/data/flow field.v2.obj", "flow field.v2-20250307-120409.png"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(saveScreenshot(directory, c.dataset, pixels, 4, 4, noon()), saved + (directory / c.name).string());
        expectPngOf(directory / c.name, pixels, 4, 4);
    }

    writeFile("flow-20250307-120409.png", "taken");
    writeFile("flow-20250307-120409-2.png", "taken");
    EXPECT_EQ(saveScreenshot(directory, "/data/flow.obj", pixels, 4, 4, noon()),
              saved + (directory / "flow-20250307-120409-3.png").string());
    EXPECT_EQ(contentOf(directory / "flow-20250307-120409.png"), "taken");
    EXPECT_EQ(contentOf(directory / "flow-20250307-120409-2.png"), "taken");

    // Before any load: the working directory, named in full.
    const fs::path previous = fs::current_path();
    fs::current_path(directory);
    const std::string inWorkingDirectory = saveScreenshot("", "", pixels, 4, 4, noon());
    fs::current_path(previous);
    EXPECT_EQ(inWorkingDirectory, saved + (directory / "filumen-20250307-120409-2.png").string());

    EXPECT_EQ(saveScreenshot(directory, "", {}, 4, 4, noon()), failed + "the picture is empty or not 4 x 4 pixels");
    EXPECT_EQ(namesIn(directory), (std::set<std::string>{"filumen-20250307-120409.png", "filumen-20250307-120409-2.png",
                                                         "flow field.v2-20250307-120409.png", "flow-20250307-120409.png",
                                                         "flow-20250307-120409-2.png", "flow-20250307-120409-3.png"}));
}

// Two viewers, or two files of the same stem in one folder, saving in the same second.
TEST_F(ScreenshotTest, TwoSaversAtOnceKeepBothPictures) {
    const int size = 256;  // large enough that encoding takes a while between choosing and writing
    const std::vector<uint8_t> pictures[2] = {noisePixels(size, size, 1), noisePixels(size, size, 2)};
    const std::string datasets[2] = {"/data/flow.obj", "/data/flow.vtk"};
    const int rounds = 4;
    for (int round = 0; round < rounds; ++round) {
        std::atomic<int> ready{0};
        std::string messages[2];
        auto saver = [&](int which) {
            ++ready;
            while (ready.load() < 2) {
                std::this_thread::yield();
            }
            messages[which] = saveScreenshot(directory, datasets[which], pictures[which], size, size, noon());
        };
        std::thread first(saver, 0);
        std::thread second(saver, 1);
        first.join();
        second.join();
        EXPECT_NE(messages[0], messages[1]);
        for (int which = 0; which < 2; ++which) {
            ASSERT_EQ(messages[which].rfind(saved, 0), 0u) << messages[which];
            expectPngOf(messages[which].substr(saved.size()), pictures[which], size, size);
        }
    }
    std::set<std::string> expected{"flow-20250307-120409.png"};
    for (int number = 2; number <= 2 * rounds; ++number) {
        expected.insert("flow-20250307-120409-" + std::to_string(number) + ".png");
    }
    EXPECT_EQ(namesIn(directory), expected);
}

// A write that fails part-way, as on a full disk (tests/platform/FileSizeLimit.h): in any folder,
// with or without root.
TEST_F(ScreenshotTest, AWriteThatFailsPartWayIsReportedAndLeavesNoFile) {
    const std::vector<uint8_t> pixels = noisePixels(256, 256, 3);
    std::string message;
    {
        const FileSizeLimit limit(16384);
        message = saveScreenshot(directory, "/data/flow.obj", pixels, 256, 256, noon());
    }
    EXPECT_EQ(message, failed + "File too large");
    EXPECT_TRUE(namesIn(directory).empty());
}

TEST_F(ScreenshotTest, AFullDiskIsReportedAndLeavesNoFile) {
    const fs::path disk = directory / "disk";
    fs::create_directory(disk);
    const Tmpfs small(disk, "size=64k", 0);
    if (!small.mounted) {
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root); the write failure test covers this";
    }
    const std::vector<uint8_t> large = noisePixels(256, 256, 4);
    EXPECT_EQ(saveScreenshot(disk, (disk / "flow.obj").string(), large, 256, 256, noon()),
              failed + "No space left on device");
    EXPECT_TRUE(namesIn(disk).empty());

    // What fits is still saved.
    const std::vector<uint8_t> fits = noisePixels(16, 16, 5);
    EXPECT_EQ(saveScreenshot(disk, (disk / "flow.obj").string(), fits, 16, 16, noon()),
              saved + (disk / "flow-20250307-120409.png").string());
    expectPngOf(disk / "flow-20250307-120409.png", fits, 16, 16);
    EXPECT_EQ(namesIn(disk).size(), 1u);
}

TEST_F(ScreenshotTest, AReadOnlyFolderSendsTheScreenshotToThePicturesFolder) {
    const fs::path data = directory / "data";
    const ReadOnlyFolder readOnly(data);
    if (readOnly.reason.empty()) {
        GTEST_SKIP() << "cannot make a read-only folder here (root without the right to mount)";
    }
    const fs::path pictures = directory / "Pictures";
    fs::create_directory(pictures);
    Environment environment;
    environment.set("XDG_PICTURES_DIR", pictures.string());
    const std::vector<uint8_t> pixels = noisePixels(32, 32, 6);
    const std::string dataset = (data / "flow.obj").string();
    EXPECT_EQ(saveScreenshot(data, dataset, pixels, 32, 32, noon()),
              saved + (pictures / "flow-20250307-120409.png").string());
    expectPngOf(pictures / "flow-20250307-120409.png", pixels, 32, 32);
    EXPECT_TRUE(namesIn(data).empty());

    // Nowhere to go: both reasons, with their folders.
    const fs::path readOnlyPictures = directory / "ReadOnlyPictures";
    const ReadOnlyFolder alsoReadOnly(readOnlyPictures);
    environment.set("XDG_PICTURES_DIR", readOnlyPictures.string());
    EXPECT_EQ(saveScreenshot(data, dataset, pixels, 32, 32, noon()),
              failed + readOnly.reason + " (" + data.string() + "); " + readOnly.reason + " (" +
                  readOnlyPictures.string() + ")");
    EXPECT_TRUE(namesIn(data).empty());
    EXPECT_TRUE(namesIn(readOnlyPictures).empty());
}

TEST_F(ScreenshotTest, PicturesFolderComesFromTheEnvironmentTheUserDirsFileOrHome) {
    const fs::path home = directory / "home";
    const fs::path elsewhere = directory / "elsewhere";
    for (const fs::path& folder : {home / "Bilder", home / ".config", elsewhere, directory / "config"}) {
        fs::create_directories(folder);
    }
    writeFile("home/.config/user-dirs.dirs",
              "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    writeFile("config/user-dirs.dirs", "XDG_PICTURES_DIR=\"" + elsewhere.string() + "\"\n");
    const struct {
        std::string picturesVariable;
        std::string configHome;
        fs::path expected;
    } cases[] = {
        {elsewhere.string(), "", elsewhere},
        {"", "", home / "Bilder"},
        {(directory / "missing").string(), "", home / "Bilder"},
        {"", (directory / "config").string(), elsewhere},
        {"", (directory / "no-config").string(), home},
    };
    Environment environment;
    environment.set("HOME", home.string());
    for (const auto& c : cases) {
        environment.set("XDG_PICTURES_DIR", c.picturesVariable);
        environment.set("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ(picturesFolder(), c.expected) << c.picturesVariable << " " << c.configHome;
    }
}

// The stem alone is 251 bytes, "é" (2 bytes) 125 times and an "a"; with the time and ".png" the
// name would pass the 255 bytes a folder's names may have.
TEST_F(ScreenshotTest, AStemTooLongForTheFolderIsCutAtACharacterBoundary) {
    std::string stem;
    for (int character = 0; character < 125; ++character) {
        stem += "\xC3\xA9";
    }
    stem += "a";
    ASSERT_EQ(stem.size(), 251u);
    const std::vector<uint8_t> pixels = noisePixels(8, 8, 7);
    const std::string dataset = "/data/" + stem + ".obj";
    const std::string first = saveScreenshot(directory, dataset, pixels, 8, 8, noon());
    const std::string second = saveScreenshot(directory, dataset, pixels, 8, 8, noon());

    // 235 bytes of stem would end inside a character: 234 are kept, 232 beside the "-2".
    const std::string firstName = stem.substr(0, 234) + "-20250307-120409.png";
    const std::string secondName = stem.substr(0, 232) + "-20250307-120409-2.png";
    EXPECT_EQ(first, saved + (directory / firstName).string());
    EXPECT_EQ(second, saved + (directory / secondName).string());
    expectPngOf(directory / firstName, pixels, 8, 8);
    expectPngOf(directory / secondName, pixels, 8, 8);
}

}  // namespace
