// Window, resize path, loop end and load path of the shell.
#include "tests/app/ShellFixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// Start-up wires the browser and the tool box's load request; a confirmed file is loaded inside
// the frame's tool-box step, and the next frame takes its vertex buffer over.
TEST_F(ShellTest, AFileConfirmedInTheToolBoxIsLoadedThroughTheShellsLoadPath) {
    EXPECT_EQ(fileBrowser.title, "Open Line-Data File");
    EXPECT_EQ(fileBrowser.typeFilters, std::vector<std::string>{".obj"});

    // The process id keeps test runs of other build trees on this machine out of the way.
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("filumen_shell_load_" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    // Vertices without an "l" record close no polyline.
    std::ofstream(directory / "open.obj") << "v 0.1 0.2 0.3\nvt 0.5\nv 0.2 0.2 0.3\nvt 0.6\n";
    std::ofstream twoLines(directory / "two lines.obj");
    for (int polyline = 0; polyline < 2; ++polyline) {
        for (int vertex = 0; vertex < 4; ++vertex) {
            twoLines << "v 0." << vertex + 1 << " 0." << polyline + 2 << " 0.5\nvt 0." << vertex << '\n';
        }
        twoLines << "l\n";
    }
    twoLines.close();

    confirmInBrowser(directory, "open.obj");
    runFrame();
    EXPECT_FALSE(fileBrowser.hasSelected());
    EXPECT_EQ(loadMessage, "file open.obj holds no polylines");
    EXPECT_EQ(geometryState.indexCount, 0u);

    confirmInBrowser(directory, "two lines.obj");
    runFrame();
    EXPECT_EQ(loadMessage, "");
    EXPECT_TRUE(geometryState.dataLoaded);
    EXPECT_EQ(geometryState.indexCount, 8u);
    EXPECT_EQ(currentDataset.fileName, "two lines.obj");
    EXPECT_EQ(currentDataset.polylines.size(), 2u);
    EXPECT_EQ(currentDataset.vertexCount, 8);
    EXPECT_TRUE(geometryState.vertexBufferChanged) << "drawn from the next frame on";
    runFrame();
    EXPECT_FALSE(geometryState.vertexBufferChanged);
    std::filesystem::remove_all(directory);
}

}  // namespace
