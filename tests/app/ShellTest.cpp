// Window, resize path, loop end and load path of the shell.
#include "tests/app/ShellFixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/DataLoad.h"
#include "data/BackgroundLoad.h"
#include "platform/Mouse.h"
#include "render/FrameConstants.h"
#include "render/LineGeometryUpload.h"
#include "render/Renderer.h"
#include "render/RendererState.h"
#include "ui/FileBrowser.h"
#include "ui/ToolBox.h"

// After the test framework: Xlib defines macros such as None and Bool.
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

namespace {

const float projectionScaleY = 1.7320508f;  // cot(30 degrees)

TEST_F(ShellTest, WindowOpensWithA1024x768ClientAreaAndAGl45CoreContext) {
    int width = 0, height = 0;
    glfwGetWindowSize(mainWindow, &width, &height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    glfwGetFramebufferSize(mainWindow, &width, &height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    EXPECT_EQ(clientWidth, 1024);
    EXPECT_EQ(clientHeight, 768);

    // Xvfb has no window manager: no frame, so the client area starts at the frame's place.
    int x = 0, y = 0;
    glfwGetWindowPos(mainWindow, &x, &y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 100);

    char* caption = nullptr;
    XFetchName(glfwGetX11Display(), glfwGetX11Window(mainWindow), &caption);
    ASSERT_NE(caption, nullptr);
    EXPECT_STREQ(caption, "Filumen");
    XFree(caption);

    EXPECT_EQ(glfwGetCurrentContext(), mainWindow);
    EXPECT_EQ(glfwGetWindowAttrib(mainWindow, GLFW_OPENGL_PROFILE), GLFW_OPENGL_CORE_PROFILE);
    EXPECT_EQ(glfwGetWindowAttrib(mainWindow, GLFW_CONTEXT_VERSION_MAJOR), 4);
    EXPECT_GE(glfwGetWindowAttrib(mainWindow, GLFW_CONTEXT_VERSION_MINOR), 5);
    EXPECT_TRUE(resourcesReady);
    EXPECT_EQ(Mouse::instance()->getState().positionMode, MouseMode::Absolute);
}

TEST_F(ShellTest, ResizeReachesTheClientSizeAndTheNextFrameConstants) {
    glfwSetWindowSize(mainWindow, 900, 600);
    ASSERT_TRUE(processEventsUntil([] { return clientWidth == 900; }));
    EXPECT_EQ(clientHeight, 600);
    EXPECT_TRUE(resourcesReady);

    runFrame();
    FrameConstants constants{};
    glGetNamedBufferSubData(renderer.frameConstantBuffer, 0, sizeof(constants), &constants);
    EXPECT_EQ(constants.screenWidth, 900.0f);
    EXPECT_EQ(constants.screenHeight, 600.0f);
    EXPECT_NEAR(constants.projection[0].x, -projectionScaleY * 600.0f / 900.0f, 1e-6f);
    EXPECT_NEAR(constants.projection[1].y, projectionScaleY, 1e-6f);
}

TEST_F(ShellTest, ZeroSizeStepsAreSkippedUntilTheSizeIsValidAgain) {
    const int zeroSizes[][2] = {{0, 0}, {0, 480}, {640, 0}};
    for (const auto& size : zeroSizes) {
        resizeClientArea(size[0], size[1]);
        EXPECT_EQ(clientWidth, 1024);
        EXPECT_EQ(clientHeight, 768);
        runFrame();
        EXPECT_NEAR(flyCamera.projectionTransposed[0].x, -projectionScaleY * 768.0f / 1024.0f, 1e-6f);
    }
    resizeClientArea(640, 480);
    EXPECT_EQ(clientWidth, 640);
    EXPECT_EQ(clientHeight, 480);
    EXPECT_TRUE(resourcesReady);
    runFrame();
    EXPECT_NEAR(flyCamera.projectionTransposed[0].x, -projectionScaleY * 480.0f / 640.0f, 1e-6f);
}

TEST_F(ShellTest, ACloseRequestEndsTheLoopBeforeAnotherFrame) {
    frameTimeMs = -1.0f;
    glfwSetWindowShouldClose(mainWindow, GLFW_TRUE);
    runMainLoop();
    EXPECT_EQ(frameTimeMs, -1.0f);
}

// What the dialog leaves behind when the user double-clicks `name` in `directory`.
void confirmInBrowser(const std::filesystem::path& directory, const std::string& name) {
    fileBrowser.currentDirectory = directory;
    fileBrowser.selection = {name};
    fileBrowser.confirmed = true;
}

// Frames until the background load has ended and was taken.
void runFramesUntilLoaded() {
    EXPECT_TRUE(processEventsUntil([] {
        runFrame();
        return !dataLoader().busy();
    }));
}

// A folder of line files with the test's process id, so that test runs of other build trees on
// this machine keep out of its way.
struct LineFileFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("filumen_shell_load_" + std::to_string(getpid()));
    LineFileFolder() { std::filesystem::create_directories(path); }
    ~LineFileFolder() { std::filesystem::remove_all(path); }
    // Writes `polylines` polylines of four vertices each.
    void writeLines(const std::string& name, int polylines) const {
        std::ofstream file(path / name);
        for (int polyline = 0; polyline < polylines; ++polyline) {
            for (int vertex = 0; vertex < 4; ++vertex) {
                file << "v 0." << vertex + 1 << " 0." << polyline + 2 << " 0.5\nvt 0." << vertex << '\n';
            }
            file << "l\n";
        }
    }
};

// Start-up wires the browser and the tool box's load request; a confirmed file loads in the
// background and is uploaded between two frames, and the next frame takes its vertex buffer over.
TEST_F(ShellTest, AFileConfirmedInTheToolBoxIsLoadedThroughTheShellsLoadPath) {
    EXPECT_EQ(fileBrowser.title, "Open Line-Data File");
    EXPECT_EQ(fileBrowser.typeFilters, std::vector<std::string>{".obj"});
    LineFileFolder folder;
    folder.writeLines("two lines.obj", 2);

    confirmInBrowser(folder.path, "two lines.obj");
    runFramesUntilLoaded();
    EXPECT_FALSE(fileBrowser.hasSelected());
    EXPECT_EQ(loadMessage, "");
    EXPECT_TRUE(geometryState.dataLoaded);
    EXPECT_EQ(geometryState.indexCount, 8u);
    EXPECT_EQ(currentDataset.fileName, "two lines.obj");
    EXPECT_EQ(currentDataset.polylines.size(), 2u);
    EXPECT_EQ(currentDataset.vertexCount, 8);
    EXPECT_TRUE(geometryState.vertexBufferChanged) << "drawn from the next frame on";
    runFrame();
    EXPECT_FALSE(geometryState.vertexBufferChanged);
}

// A load that fails in any way leaves the viewer as it was: the dataset with its statistics (the
// tool box shows them while lineCount is positive), its buffers, and a message that says why.
TEST_F(ShellTest, AFailedLoadKeepsTheShownDatasetItsGeometryAndStatistics) {
    LineFileFolder folder;
    folder.writeLines("two lines.obj", 2);
    // Vertices without an "l" record close no polyline.
    std::ofstream(folder.path / "open.obj") << "v 0.1 0.2 0.3\nvt 0.5\nv 0.2 0.2 0.3\nvt 0.6\n";
    std::ofstream(folder.path / "empty.obj").close();
    std::ofstream(folder.path / "notes.txt") << "v 0 0 0\n";
    confirmInBrowser(folder.path, "two lines.obj");
    runFramesUntilLoaded();
    const LineGeometryState shown = geometryState;
    const LineDataset before = currentDataset;
    ASSERT_GT(before.lineCount, 0);

    const std::pair<const char*, const char*> failures[] = {
        {"open.obj", "file open.obj holds no polylines"},
        {"empty.obj", "file empty.obj holds no polylines"},
        {"missing.obj", "file missing.obj does not exist"},
        {"notes.txt", "extension error: .txt"},
    };
    for (const auto& [name, message] : failures) {
        SCOPED_TRACE(name);
        confirmInBrowser(folder.path, name);
        runFramesUntilLoaded();
        EXPECT_EQ(loadMessage, message);
        EXPECT_EQ(geometryState.vertexBuffer, shown.vertexBuffer);
        EXPECT_EQ(geometryState.indexBuffer, shown.indexBuffer);
        EXPECT_EQ(geometryState.indexCount, shown.indexCount);
        EXPECT_EQ(currentDataset.fileName, before.fileName);
        EXPECT_EQ(currentDataset.lineCount, before.lineCount);
        EXPECT_EQ(currentDataset.vertexCount, before.vertexCount);
        EXPECT_EQ(currentDataset.dataMax, before.dataMax);
        EXPECT_EQ(currentDataset.loadingTime, before.loadingTime);
    }
}

// Cancel, whenever it comes before the load is taken, and a second request that replaces a running
// load: only what the user wants last is shown.
TEST_F(ShellTest, ACancelledOrReplacedLoadLeavesNoTrace) {
    LineFileFolder folder;
    folder.writeLines("first.obj", 1);
    folder.writeLines("second.obj", 2);
    folder.writeLines("third.obj", 3);
    confirmInBrowser(folder.path, "first.obj");
    runFramesUntilLoaded();

    requestFileLoad((folder.path / "second.obj").string());
    dataLoader().cancel();
    runFramesUntilLoaded();
    EXPECT_EQ(currentDataset.fileName, "first.obj");
    EXPECT_EQ(geometryState.indexCount, 4u);
    EXPECT_EQ(loadMessage, "");

    requestFileLoad((folder.path / "second.obj").string());
    requestFileLoad((folder.path / "third.obj").string());
    runFramesUntilLoaded();
    EXPECT_EQ(currentDataset.fileName, "third.obj");
    EXPECT_EQ(geometryState.indexCount, 12u);
}

// The drop callback the shell installs, called with what GLFW hands over: a count and UTF-8
// paths. The first file goes to the tool box's load request as a file chosen in the dialog does.
TEST_F(ShellTest, DroppedFilesLoadTheFirstAndSayTheRestWereIgnored) {
    GLFWdropfun onDrop = glfwSetDropCallback(mainWindow, nullptr);
    ASSERT_NE(onDrop, nullptr);
    std::vector<std::string> requested;
    setLoadRequest([&](const std::string& path) { requested.push_back(path); });
    struct Case {
        std::vector<const char*> paths;
        const char* message;
    };
    const Case cases[] = {
        {{"/home/user/scans/caf\xc3\xa9 run 1.obj"}, ""},
        {{"/tmp/a.obj", "/tmp/b.obj"}, "only the first of 2 dropped files is loaded; the other was ignored"},
        {{"/tmp/a.obj", "/tmp/b.obj", "/tmp/c.vtk"},
         "only the first of 3 dropped files is loaded; the other 2 were ignored"},
    };
    for (const Case& c : cases) {
        requested.clear();
        loadMessage = "an earlier failure";
        onDrop(mainWindow, int(c.paths.size()), const_cast<const char**>(c.paths.data()));
        EXPECT_EQ(requested, std::vector<std::string>{c.paths[0]});
        EXPECT_EQ(loadMessage, c.message);
    }
    requested.clear();
    onDrop(mainWindow, 0, nullptr);
    EXPECT_TRUE(requested.empty());
}

}  // namespace
