// The viewer as a person uses it: the real binary on an X server of the test's own, clicked with
// xdotool, looked at through screenshots. It opens "File" > "Load Data-File", double-clicks the
// samples folder and a sample in the dialog, and checks that the picture then shows tubes, the
// tool box and the statistics with the dataset information. The screenshots are kept next to the
// test executable for a person to look at.
//
// The test must fail fast and leave nothing behind, however it ends: the server and the viewer run
// in process groups of their own and are killed on every way out of the test process, and an X
// error about the viewer's window (it is gone once the viewer has ended) is no reason to end it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>
// After gtest: Xlib defines macros such as None and Bool.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "formats/LineDataFile.h"
#include "ui/FileBrowser.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The viewer's client area is 1024 x 768 at start.
constexpr int viewerWidth = 1024;
constexpr int viewerHeight = 768;

bool waitUntil(std::chrono::seconds limit, const std::function<bool()>& condition) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Process groups of the children that are still running. Each child leads a group of its own, so
// that killing the group also ends whatever it started.
std::vector<pid_t> runningChildren;

// SIGTERM lets the X server remove its lock file and socket.
void killRunningChildren() {
    for (const pid_t child : runningChildren) {
        kill(-child, SIGTERM);
    }
}

void forget(pid_t child) {
    runningChildren.erase(std::remove(runningChildren.begin(), runningChildren.end(), child),
                          runningChildren.end());
}

// Starts a program found on PATH, with its standard output and error going to outputFile when one
// is given. The child dies with the test process, however that ends: by a signal, through the
// kernel; by exit, through killRunningChildren, which the test suite registers with atexit.
// Returns -1 when the child cannot be created.
pid_t spawn(const std::vector<std::string>& arguments, const char* outputFile = nullptr) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) {
            _exit(127);  // the test process died before the line above
        }
        const int output =
            outputFile != nullptr ? open(outputFile, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
        if (output >= 0) {
            dup2(output, STDOUT_FILENO);
            dup2(output, STDERR_FILENO);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (pid > 0) {
        // Also here: the parent may signal the group before the child has run.
        setpgid(pid, pid);
        runningChildren.push_back(pid);
    }
    return pid;
}

// Runs a command to its end; true when it exits with status 0.
bool run(const std::vector<std::string>& arguments) {
    const pid_t pid = spawn(arguments);
    int status = 0;
    const bool reaped = pid > 0 && waitpid(pid, &status, 0) == pid;
    forget(pid);
    return reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Asks the child and all it started to end, kills them when the child has not ended within five
// seconds, and reaps it; pid becomes -1.
void stop(pid_t& pid) {
    if (pid <= 0) {
        return;
    }
    kill(-pid, SIGTERM);
    if (!waitUntil(std::chrono::seconds(5), [&] { return waitpid(pid, nullptr, WNOHANG) == pid; })) {
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    forget(pid);
    pid = -1;
}

// The child's wait status once it has ended (it is then reaped and pid becomes -1), or nothing
// while it runs.
std::optional<int> endStatus(pid_t& pid) {
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, WNOHANG) != pid) {
        return std::nullopt;
    }
    kill(-pid, SIGTERM);  // whatever it started
    forget(pid);
    pid = -1;
    return status;
}

std::string describeEnd(int status) {
    if (WIFSIGNALED(status)) {
        return "the viewer was ended by signal " + std::to_string(WTERMSIG(status));
    }
    return "the viewer exited with status " + std::to_string(WEXITSTATUS(status));
}

// Xlib's default handler ends the process on any error; a request about the viewer's window
// fails once the viewer is gone, and the test notices that by the viewer's end instead.
int ignoreXError(Display*, XErrorEvent*) {
    return 0;
}

// How a wait for the screen ended.
enum class Wait { satisfied, timeUp, viewerEnded };

std::ostream& operator<<(std::ostream& out, Wait wait) {
    const char* names[] = {"satisfied", "time up", "viewer ended"};
    return out << names[static_cast<int>(wait)];
}

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // rows top to bottom

    Rgb at(int x, int y) const {
        const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }

    bool save(const fs::path& path) const {
        return stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
    }
};

// Dear ImGui's dark window background as the sRGB back buffer shows it: a mid grey.
bool isWindowBackground(Rgb c) {
    return c.r > 80 && c.r < 110 && c.g > 80 && c.g < 110 && std::abs(c.r - c.b) < 8 &&
           std::abs(c.g - c.b) < 8;
}

// Tubes, lit, shaded and half transparent, are clearly darker than the pale background.
bool isTube(Rgb c) {
    return c.r + c.g + c.b < 600;
}

class ViewerEndToEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::atexit(killRunningChildren);
        XSetErrorHandler(ignoreXError);
    }

    void SetUp() override {
        startServer();
        ASSERT_GT(server, 0) << "Xvfb did not start; see " << serverLog;
        display = XOpenDisplay(displayName.c_str());
        ASSERT_NE(display, nullptr) << "cannot connect to " << displayName;
        setenv("DISPLAY", displayName.c_str(), 1);

        // A fresh imgui.ini, so the dialog opens where it opens for a new user.
        std::error_code ignored;
        fs::remove("imgui.ini", ignored);
        viewer = spawn({FILUMEN_VIEWER});
        ASSERT_GT(viewer, 0);
        ASSERT_TRUE(waitUntil(std::chrono::seconds(30),
                              [&] { return (window = findViewerWindow()) != 0 || !viewerRunning(); }));
        ASSERT_NE(window, 0u) << "the viewer window did not appear" << viewerEnd;
    }

    void TearDown() override {
        stop(viewer);
        if (display != nullptr) {
            XCloseDisplay(display);
        }
        stop(server);
    }

    // Xvfb on a free display number, which it writes to the pipe once it accepts connections. Its
    // messages go to a file: a server that outlived the test would otherwise keep ctest waiting
    // for the end of the test's output.
    void startServer() {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        server = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                        "-nolisten", "tcp"},
                       serverLog.c_str());
        close(fds[1]);
        std::string number;
        pollfd reader{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&reader, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            stop(server);
            return;
        }
        displayName = ":" + number;
    }

    Window findViewerWindow() const {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
        for (unsigned int i = 0; i < count && found == 0; ++i) {
            char* name = nullptr;
            XWindowAttributes attributes;
            if (XFetchName(display, children[i], &name) && name != nullptr &&
                std::string(name) == "Filumen" && XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable) {
                found = children[i];
            }
            XFree(name);
        }
        XFree(children);
        return found;
    }

    Screenshot screenshot() const {
        Screenshot shot;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes)) {
            return shot;
        }
        XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                                  unsigned(attributes.height), AllPlanes, ZPixmap);
        if (image == nullptr) {
            return shot;
        }
        shot.width = attributes.width;
        shot.height = attributes.height;
        shot.rgb.reserve(size_t(shot.width) * size_t(shot.height) * 3);
        for (int y = 0; y < shot.height; ++y) {
            for (int x = 0; x < shot.width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                shot.rgb.push_back(uint8_t((pixel & image->red_mask) >> 16));
                shot.rgb.push_back(uint8_t((pixel & image->green_mask) >> 8));
                shot.rgb.push_back(uint8_t(pixel & image->blue_mask));
            }
        }
        XDestroyImage(image);
        return shot;
    }

    // Clicks at a point of the viewer's client area.
    void click(int x, int y) const {
        moveTo(x, y);
        ASSERT_TRUE(run({"xdotool", "click", "1"}));
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
    }

    // False once the viewer has ended; viewerEnd then says how.
    bool viewerRunning() {
        if (const std::optional<int> status = endStatus(viewer)) {
            viewerEnd = "; " + describeEnd(*status);
        }
        return viewer > 0;
    }

    // Takes screenshots of the whole client area until one satisfies `condition`, the time is up
    // or the viewer has ended, and tells which. lastShot keeps the last screenshot taken.
    Wait waitForScreen(std::chrono::seconds limit, const std::function<bool(const Screenshot&)>& condition) {
        const bool ended = waitUntil(limit, [&] {
            if (!viewerRunning()) {
                return true;
            }
            lastShot = screenshot();
            return lastShot.width == viewerWidth && lastShot.height == viewerHeight && condition(lastShot);
        });
        if (!ended) {
            return Wait::timeUp;
        }
        return viewerRunning() ? Wait::satisfied : Wait::viewerEnded;
    }

    // Double-clicks until `done` sees its effect. Dear ImGui takes two presses as a double click
    // only when a frame between them sees the button up and both fall within 0.3 s; at the frame
    // rates of a software renderer that can miss, and a person would simply try again.
    bool doubleClick(int x, int y, const std::function<bool(const Screenshot&)>& done) {
        moveTo(x, y);
        for (int gap : {150, 100, 200, 250, 120}) {
            if (!run({"xdotool", "click", "--repeat", "2", "--delay", std::to_string(gap), "1"})) {
                return false;
            }
            const Wait wait = waitForScreen(std::chrono::seconds(3), done);
            if (wait != Wait::timeUp) {
                return wait == Wait::satisfied;
            }
        }
        return false;
    }

    // A key press and release delivered to the viewer window as events.
    void press(const char* key) const {
        ASSERT_TRUE(run({"xdotool", "windowfocus", "--sync", std::to_string(window)}));
        ASSERT_TRUE(run({"xdotool", "key", key}));
    }

    // Waits for the tool box down the left edge and then for it to settle; lastShot then shows
    // the viewer at start. Defined below the screen checks.
    void waitForToolBox();

    // A screenshot of the whole client area into lastShot; fails once the viewer has ended.
    void takeScreenshot() {
        ASSERT_EQ(waitForScreen(std::chrono::seconds(10), [](const Screenshot&) { return true; }),
                  Wait::satisfied)
            << "no screenshot" << viewerEnd;
    }

    // Defined below the dialog's layout.
    void loadThroughDialog(const fs::path& directory, const std::string& name);
    void openLoadDialog();
    // Selects name's row and leaves the pointer on "ok"; confirmInDialog clicks it too and waits
    // for the dialog to close.
    void chooseInDialog(const fs::path& directory, const std::string& name);
    void confirmInDialog(const fs::path& directory, const std::string& name);

    void hold(const char* key, std::chrono::milliseconds duration) const {
        ASSERT_TRUE(run({"xdotool", "keydown", key}));
        std::this_thread::sleep_for(duration);
        ASSERT_TRUE(run({"xdotool", "keyup", key}));
    }

    void moveTo(int x, int y) const {
        ASSERT_TRUE(run({"xdotool", "mousemove", "--window", std::to_string(window), std::to_string(x),
                         std::to_string(y)}));
        // Dear ImGui must see the pointer over the item for a frame before the press.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }

    pid_t server = -1;
    pid_t viewer = -1;
    std::string viewerEnd;  // "; " and how the viewer ended, once it has; else empty
    const std::string serverLog = std::string(SCREENSHOT_DIRECTORY) + "/xvfb.log";
    std::string displayName;
    Display* display = nullptr;
    Window window = 0;
    Screenshot lastShot;
};

// Layout of Dear ImGui's default style (13-pixel font): a frame is 19 pixels high, windows and
// bordered lists are padded by 8, items are 4 apart, list rows 17.
constexpr int frameHeight = 19;
constexpr int padding = 8;
constexpr int itemSpacing = 4;
constexpr int rowHeight = 17;

// Row of `name` among the entries the dialog shows for `directory` with the viewer's first filter.
int rowInDialog(const fs::path& directory, const std::string& name) {
    FileBrowser browser(directory);
    browser.setTypeFilters(lineFileTypeFilters());
    int row = 0;
    for (const BrowserEntry& entry : browser.entries) {
        const bool shown = (entry.isDirectory || browser.matchesTypeFilter(entry.extension)) &&
                           entry.name.native()[0] != '$';
        if (entry.name == name) {
            return row;
        }
        row += shown ? 1 : 0;
    }
    return -1;
}

// The dialog (700 x 450) opens in the middle of the client area; under its title bar lies the
// directory bar, then the list.
constexpr int dialogLeft = (viewerWidth - 700) / 2;
constexpr int dialogTop = (viewerHeight - 450) / 2;
constexpr int directoryBarTop = dialogTop + frameHeight + padding;
constexpr int listTop = directoryBarTop + frameHeight + itemSpacing;

int dialogRowX() {
    return dialogLeft + 2 * padding + 40;
}

int dialogRowY(int row) {
    return listTop + padding + row * rowHeight + 6;
}

bool dialogShown(const Screenshot& shot) {
    const Rgb title = shot.at(dialogLeft + 350, dialogTop + frameHeight / 2);
    return title.b > title.r + 40 && title.r > 80 && title.r < 140;
}

// The path buttons of the directory bar, as pixels.
std::vector<Rgb> directoryBar(const Screenshot& shot) {
    std::vector<Rgb> pixels;
    for (int y = directoryBarTop; y < directoryBarTop + frameHeight; ++y) {
        for (int x = dialogLeft; x < dialogLeft + 700; ++x) {
            pixels.push_back(shot.at(x, y));
        }
    }
    return pixels;
}

bool operator==(Rgb a, Rgb b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

struct WindowBox {
    int left = 0;
    int bottom = 0;
};

// The pale gradient of the background.
bool isScene(Rgb c) {
    return c.r > 180 && c.g > 180 && c.b > 180;
}

// The statistics window's extent: where the scene begins left of it, along a row between its
// title bar and its plot, and below it, along a column in its right padding.
WindowBox statisticsBox(const Screenshot& shot) {
    WindowBox box;
    const int row = frameHeight + 4;
    box.left = shot.width - 2;
    while (box.left > 0 && !isScene(shot.at(box.left - 1, row))) {
        --box.left;
    }
    const int column = shot.width - 2;
    box.bottom = frameHeight;
    while (box.bottom < shot.height && !isScene(shot.at(column, box.bottom))) {
        ++box.bottom;
    }
    return box;
}

// The right edge of the strip between the tool box and the statistics window where the tests look
// for tubes: the statistics window widens with the dataset information and the totals.
int tubeStripRight(const Screenshot& shot) {
    return std::min(700, statisticsBox(shot).left);
}

// The datasets window's extent: it sits at the right edge, its middle at the middle of the height
// (while a dataset is loaded). Where the scene begins left of it along its middle row, and below
// it along a column in its right padding; the right edge and the middle when it is not shown.
WindowBox datasetsBox(const Screenshot& shot) {
    WindowBox box;
    const int row = shot.height / 2;
    box.left = shot.width - 2;
    while (box.left > 0 && !isScene(shot.at(box.left - 1, row))) {
        --box.left;
    }
    const int column = shot.width - 2;
    box.bottom = row;
    while (box.bottom < shot.height && !isScene(shot.at(column, box.bottom))) {
        ++box.bottom;
    }
    return box;
}

// The top row of the filters window, which stands in the bottom right corner.
int filtersTop(const Screenshot& shot) {
    const int column = shot.width - 2;
    int top = shot.height - 1;
    while (top > 0 && !isScene(shot.at(column, top - 1))) {
        --top;
    }
    return top;
}

int tubePixels(const Screenshot& shot, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            count += isTube(shot.at(x, y)) ? 1 : 0;
        }
    }
    return count;
}

// Share of a column's pixels that show the window background.
double backgroundShare(const Screenshot& shot, int x, int top, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        count += isWindowBackground(shot.at(x, y)) ? 1 : 0;
    }
    return double(count) / double(bottom - top);
}


// The tool box fits its width to its content over the first frames, so it is given time to.
void ViewerEndToEndTest::waitForToolBox() {
    ASSERT_EQ(waitForScreen(std::chrono::seconds(60),
                            [](const Screenshot& shot) {
                                return backgroundShare(shot, 3, 40, viewerHeight - 10) > 0.9;
                            }),
              Wait::satisfied)
        << "the tool box did not appear" << viewerEnd;
    std::this_thread::sleep_for(std::chrono::seconds(2));
    takeScreenshot();
}

// "File" > "Load Data-File"; a screenshot of the menu is kept.
void ViewerEndToEndTest::openLoadDialog() {
    // "File" in the tool box's menu bar, then its one item below it.
    click(20, frameHeight / 2);
    screenshot().save(fs::path(SCREENSHOT_DIRECTORY) / "viewer-file-menu.png");
    click(40, frameHeight + padding + 6);
    ASSERT_EQ(waitForScreen(std::chrono::seconds(10), dialogShown), Wait::satisfied)
        << "the dialog did not open" << viewerEnd;
}

// "File" > "Load Data-File", then a double click on `directory` (a folder of the working
// directory) and one on the file `name` in it. Screenshots of the menu and the dialog are kept.
void ViewerEndToEndTest::loadThroughDialog(const fs::path& directory, const std::string& name) {
    const fs::path screenshotDirectory = SCREENSHOT_DIRECTORY;
    const int folderRow = rowInDialog(fs::current_path(), directory.filename().string());
    const int fileRow = rowInDialog(directory, name);
    ASSERT_GT(folderRow, 0);
    ASSERT_GT(fileRow, 0);
    ASSERT_NO_FATAL_FAILURE(openLoadDialog());

    const std::vector<Rgb> barInWorkingDirectory = directoryBar(lastShot);
    ASSERT_TRUE(doubleClick(dialogRowX(), dialogRowY(folderRow), [&](const Screenshot& shot) {
        return !(directoryBar(shot) == barInWorkingDirectory);
    })) << "the folder was not entered" << viewerEnd;
    lastShot.save(screenshotDirectory / "viewer-dialog-in-folder.png");
    ASSERT_TRUE(doubleClick(dialogRowX(), dialogRowY(fileRow),
                            [](const Screenshot& shot) { return !dialogShown(shot); }))
        << "the file was not confirmed" << viewerEnd;
}

// The file `name` in the open dialog, which shows `directory`: a click selects it, a click on "ok"
// confirms it. Unlike a double click, this works at any frame rate, such as that of a view full
// of tubes.
void ViewerEndToEndTest::chooseInDialog(const fs::path& directory, const std::string& name) {
    const int fileRow = rowInDialog(directory, name);
    ASSERT_GT(fileRow, 0);
    click(dialogRowX(), dialogRowY(fileRow));
    moveTo(dialogLeft + padding + 12, dialogTop + 450 - padding - frameHeight / 2);
}

void ViewerEndToEndTest::confirmInDialog(const fs::path& directory, const std::string& name) {
    ASSERT_NO_FATAL_FAILURE(chooseInDialog(directory, name));
    ASSERT_TRUE(run({"xdotool", "click", "1"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const Wait confirmed =
        waitForScreen(std::chrono::seconds(10), [](const Screenshot& shot) { return !dialogShown(shot); });
    const fs::path unconfirmed = fs::path(SCREENSHOT_DIRECTORY) / "viewer-dialog-unconfirmed.png";
    if (confirmed != Wait::satisfied) {
        lastShot.save(unconfirmed);
    }
    ASSERT_EQ(confirmed, Wait::satisfied) << "the file was not confirmed; see " << unconfirmed << viewerEnd;
}

// Pixels of a block that differ between two pictures by more than rounding.
int differingPixels(const Screenshot& a, const Screenshot& b, int left, int top, int right, int bottom) {
    int differing = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const Rgb p = a.at(x, y);
            const Rgb q = b.at(x, y);
            differing += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 6 ? 1 : 0;
        }
    }
    return differing;
}

TEST_F(ViewerEndToEndTest, SampleChosenInTheDialogIsDrawnWithItsStatistics) {
    const fs::path screenshotDirectory = SCREENSHOT_DIRECTORY;
    const fs::path workingDirectory = fs::current_path();
    ASSERT_NO_FATAL_FAILURE(waitForToolBox());
    const Screenshot before = lastShot;
    before.save(screenshotDirectory / "viewer-at-start.png");
    const WindowBox emptyStatistics = statisticsBox(before);

    ASSERT_NO_FATAL_FAILURE(loadThroughDialog(workingDirectory / "samples", "helices.obj"));

    const fs::path withSample = screenshotDirectory / "viewer-with-sample.png";
    const bool described = waitForScreen(std::chrono::seconds(120), [&](const Screenshot& shot) {
                               return statisticsBox(shot).bottom > emptyStatistics.bottom + 120;
                           }) == Wait::satisfied;
    lastShot.save(withSample);
    ASSERT_TRUE(described) << "no dataset information; see " << withSample << viewerEnd;

    // The camera starts at (0, 0.4, 0.75) looking along +z, inside the unit cube where the data
    // lies: step sideways towards +x (A) and back (S) to see all of it, as a person would.
    hold("a", std::chrono::milliseconds(500));
    hold("s", std::chrono::milliseconds(1750));
    const bool drawn = waitForScreen(std::chrono::seconds(60), [](const Screenshot& shot) {
                           return tubePixels(shot, 300, 350, viewerWidth, viewerHeight) > 1000;
                       }) == Wait::satisfied;
    lastShot.save(withSample);
    ASSERT_TRUE(drawn) << "no tubes drawn; see " << withSample << viewerEnd;
    const Screenshot after = lastShot;

    // Before the load only the hint of the empty view, a line in its middle, is dark.
    EXPECT_EQ(tubePixels(before, 300, 420, viewerWidth, viewerHeight), 0);
    EXPECT_GT(tubePixels(before, 300, 350, viewerWidth, 420), 0) << "the hint says how to open a file";
    // The tool box still runs down the left edge.
    EXPECT_GT(backgroundShare(after, 3, 40, viewerHeight - 10), 0.9);
    // The statistics window, at the top-right corner, grew downwards by the dataset information.
    const WindowBox statistics = statisticsBox(after);
    EXPECT_LT(statistics.left, viewerWidth - 250);
    EXPECT_GT(emptyStatistics.bottom, 60);
    EXPECT_GT(statistics.bottom, emptyStatistics.bottom + 120);
}

// The PNG files in a folder.
std::vector<fs::path> picturesIn(const fs::path& folder) {
    std::vector<fs::path> pictures;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".png") {
            pictures.push_back(entry.path());
        }
    }
    return pictures;
}

Screenshot loadPng(const fs::path& path) {
    Screenshot picture;
    int channels = 0;
    unsigned char* rgb = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 3);
    if (rgb != nullptr) {
        picture.rgb.assign(rgb, rgb + size_t(picture.width) * size_t(picture.height) * 3);
        stbi_image_free(rgb);
    }
    return picture;
}

// A person loads a sample, frames it with F and saves a screenshot with F12: the PNG lies next
// to the file, named after it, and holds the picture the window shows, without the user
// interface.
TEST_F(ViewerEndToEndTest, FramedSampleIsSavedAsAScreenshotNextToTheFile) {
    const fs::path screenshotDirectory = SCREENSHOT_DIRECTORY;
    // A folder of the test's own, so the screenshot does not land among the samples.
    const fs::path folder = fs::current_path() / "screenshot-folder";
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(fs::current_path() / "samples" / "helices.obj", folder / "helices.obj");
    ASSERT_NO_FATAL_FAILURE(waitForToolBox());
    ASSERT_NO_FATAL_FAILURE(loadThroughDialog(folder, "helices.obj"));

    // Pressed again until the loaded data fills the view: the load may still be running.
    press("f");
    const bool filled = waitForScreen(std::chrono::seconds(120), [&](const Screenshot& shot) {
                            // Between the tool box and the statistics window, whose greys count as dark.
                            const bool full = tubePixels(shot, 300, 0, tubeStripRight(shot), viewerHeight) > 3000;
                            if (!full) {
                                press("f");
                            }
                            return full;
                        }) == Wait::satisfied;
    lastShot.save(screenshotDirectory / "viewer-framed.png");
    ASSERT_TRUE(filled) << "the data does not fill the view; see " << (screenshotDirectory / "viewer-framed.png")
                        << viewerEnd;

    press("F12");
    std::vector<fs::path> pictures;
    Screenshot saved;
    ASSERT_TRUE(waitUntil(std::chrono::seconds(30), [&] {
        pictures = picturesIn(folder);
        return !viewerRunning() || (pictures.size() == 1 && !(saved = loadPng(pictures[0])).rgb.empty());
    }) && !saved.rgb.empty()) << "no readable screenshot in " << folder << viewerEnd;
    ASSERT_NO_FATAL_FAILURE(takeScreenshot());
    const Screenshot shown = lastShot;
    EXPECT_EQ(pictures[0].filename().string().rfind("helices-", 0), 0u) << pictures[0];
    ASSERT_EQ(saved.width, viewerWidth);
    ASSERT_EQ(saved.height, viewerHeight);

    // Where no window lies (below the statistics, left of and below the datasets window, above the
    // filters window), the file holds what the window shows.
    const WindowBox datasets = datasetsBox(shown);
    const int filters = filtersTop(shown);
    EXPECT_LT(datasets.left, viewerWidth - 150) << "the datasets window lists the sample";
    EXPECT_GT(filters, datasets.bottom + 100) << "the filters window stands below the datasets window";
    EXPECT_EQ(differingPixels(saved, shown, 400, 300, datasets.left, filters), 0);
    EXPECT_EQ(differingPixels(saved, shown, datasets.left, datasets.bottom, viewerWidth, filters), 0);
    // Where the tool box and the statistics lie in the window, the file shows the scene.
    EXPECT_GT(backgroundShare(shown, 3, 40, viewerHeight - 10), 0.9);
    EXPECT_LT(backgroundShare(saved, 3, 40, viewerHeight - 10), 0.05);
    const WindowBox statistics = statisticsBox(shown);
    EXPECT_FALSE(isWindowBackground(saved.at(viewerWidth - 20, statistics.bottom / 2)));
    EXPECT_TRUE(isWindowBackground(shown.at(viewerWidth - 20, statistics.bottom / 2)));
    fs::remove_all(folder);
}

// A file large enough that its load is still running when a click lands on "Cancel": 20M
// vertices, about 1 GB, which an idle machine loads in about 4 s, several times as long as the
// click takes. In the working directory, where the dialog opens, with a copy of a sample beside
// it. Written once per build tree.
fs::path largeFile() {
    fs::copy_file(fs::current_path() / "samples" / "helices.obj", "helices.obj", fs::copy_options::skip_existing);
    const fs::path path = fs::current_path() / "synthetic-20M.obj";
    if (!fs::exists(path)) {
        // Written under another name first, so that an interrupted run leaves no short file; the
        // generator takes the type from the extension.
        const fs::path partial = fs::current_path() / "synthetic-20M.part.obj";
        const bool written = run({FILUMEN_GENERATE, "--polylines", "200000", "--vertices-per-polyline", "100",
                                  "synthetic", partial.string()});
        EXPECT_TRUE(written) << "filumen-generate could not write " << partial;
        if (written) {
            fs::rename(partial, path);
        } else {
            fs::remove(partial);
        }
    }
    return path;
}

// The top of the tool box, where the progress rows of a running load appear under the menu bar.
constexpr int toolBoxTopRight = 200;
constexpr int toolBoxTopBottom = 120;

// "Cancel" under "Loading <file>" (a text line of 13 pixels) and the progress bar.
constexpr int cancelX = padding + 20;
constexpr int cancelY = -1 + frameHeight + padding + 13 + itemSpacing + frameHeight + itemSpacing + frameHeight / 2;

// A person looks at a sample, starts loading a large file, thinks better of it and presses
// "Cancel" while it loads: the progress rows go and the sample stays as it was drawn.
TEST_F(ViewerEndToEndTest, CancelledLoadOfALargeFileLeavesThePreviousDatasetDrawn) {
    const fs::path screenshotDirectory = SCREENSHOT_DIRECTORY;
    const fs::path large = largeFile();
    ASSERT_NO_FATAL_FAILURE(waitForToolBox());
    // Chosen with a click and "ok": no double click, which a slow frame rate can miss.
    ASSERT_NO_FATAL_FAILURE(openLoadDialog());
    ASSERT_NO_FATAL_FAILURE(confirmInDialog(fs::current_path(), "helices.obj"));
    press("f");
    const Wait framed = waitForScreen(std::chrono::seconds(120), [&](const Screenshot& shot) {
        const bool full = tubePixels(shot, 300, 0, tubeStripRight(shot), viewerHeight) > 3000;
        if (!full) {
            press("f");
        }
        return full;
    });
    ASSERT_EQ(framed, Wait::satisfied) << "the sample is not drawn" << viewerEnd;
    // The frame-rate plot of the statistics settles over the first frames.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_NO_FATAL_FAILURE(takeScreenshot());
    const Screenshot before = lastShot;
    before.save(screenshotDirectory / "viewer-before-large-load.png");

    // The load starts with the click on "ok", and from there every pause counts: the pointer
    // waits where "Cancel" will appear, so that Dear ImGui sees it over the button in the first
    // frame that draws it, and the press follows the first screenshot that shows the button.
    ASSERT_NO_FATAL_FAILURE(openLoadDialog());
    ASSERT_NO_FATAL_FAILURE(chooseInDialog(fs::current_path(), large.filename().string()));
    ASSERT_TRUE(run({"xdotool", "click", "1"}));
    ASSERT_TRUE(run({"xdotool", "mousemove", "--window", std::to_string(window), std::to_string(cancelX),
                     std::to_string(cancelY)}));
    ASSERT_EQ(waitForScreen(std::chrono::seconds(30),
                            [&](const Screenshot& shot) {
                                return differingPixels(shot, before, 0, 0, toolBoxTopRight, toolBoxTopBottom) > 500;
                            }),
              Wait::satisfied)
        << "no progress rows while the large file loads" << viewerEnd;
    ASSERT_TRUE(run({"xdotool", "click", "1"}));
    lastShot.save(screenshotDirectory / "viewer-loading.png");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    screenshot().save(screenshotDirectory / "viewer-after-click.png");
    // Off the tool box, so that no item there is drawn hovered.
    moveTo(viewerWidth / 2, viewerHeight - 20);

    const Wait progressGone = waitForScreen(std::chrono::seconds(120), [&](const Screenshot& shot) {
        return differingPixels(shot, before, 0, 0, toolBoxTopRight, toolBoxTopBottom) == 0;
    });
    const fs::path afterCancel = screenshotDirectory / "viewer-after-cancel.png";
    lastShot.save(afterCancel);
    ASSERT_EQ(progressGone, Wait::satisfied) << "the progress rows stayed; see " << afterCancel << viewerEnd;
    EXPECT_EQ(differingPixels(lastShot, before, 300, 0, tubeStripRight(before), viewerHeight), 0)
        << "the sample is no longer drawn as before; see " << afterCancel;
}

// A viewer that dies mid-test must not take the test process with it (Xlib's default handler
// ends the process on the first request about the window that went with the viewer), and a wait
// must end because the viewer did, not at its time limit.
TEST_F(ViewerEndToEndTest, AViewerThatDiesEndsTheWaitsAtOnce) {
    ASSERT_EQ(kill(viewer, SIGKILL), 0);
    EXPECT_EQ(waitForScreen(std::chrono::seconds(300), [](const Screenshot&) { return false; }),
              Wait::viewerEnded);
    EXPECT_EQ(viewerEnd, "; the viewer was ended by signal 9");
    EXPECT_TRUE(waitUntil(std::chrono::seconds(10), [&] { return screenshot().width == 0; }))
        << "the window went with the viewer";
}

}  // namespace
