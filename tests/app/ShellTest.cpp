// The shell in this process, on the display given by DISPLAY (Xvfb in scripts/test.sh).
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

#include "app/ClientArea.h"
#include "app/CurrentDataset.h"
#include "app/Shell.h"
#include "camera/FlyCamera.h"
#include "platform/KeyState.h"
#include "platform/Mouse.h"
#include "render/FrameConstants.h"
#include "render/RenderSettings.h"
#include "render/Renderer.h"

namespace {

const float projectionScaleY = 1.7320508f;  // cot(30 degrees)

// Processes events until the condition holds; the X server delivers them asynchronously.
bool processEventsUntil(const std::function<bool()>& condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        processPendingEvents();
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void runXdotool(const char* arguments) {
    std::string command = std::string("xdotool ") + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
        // Earlier tests in this process may have resized the window or moved the camera.
        clientWidth = 1024;
        clientHeight = 768;
        flyCamera = FlyCamera{};
        startUp();
        frameStart = std::chrono::steady_clock::now();
    }
    void TearDown() override {
        if (mainWindow != nullptr) {
            shutDown();
        }
    }
};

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
    FrameConstants constants =
        fillFrameConstants(flyCamera, renderSettings, clientWidth, clientHeight, currentDataset);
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

TEST_F(ShellTest, AFrameMovesTheCameraByTheMeasuredFrameTimeInSeconds) {
    runXdotool("keydown w");
    // Read straight from the X server: no event has been processed since the key went down.
    bool wIsDown = isKeyDown('W');
    bool sIsDown = isKeyDown('S');
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    float zBefore = flyCamera.position.z;
    runFrame();
    float zAfter = flyCamera.position.z;
    runXdotool("keyup w");

    EXPECT_TRUE(wIsDown);
    EXPECT_FALSE(sIsDown);
    EXPECT_GE(frameTimeMs, 20.0f);
    EXPECT_NEAR(zAfter - zBefore, frameTimeMs / 1000.0f, 1e-5f);
    EXPECT_FALSE(isKeyDown('W'));
}

TEST_F(ShellTest, RightButtonTurnsTheCameraInRelativeModeFromTheFollowingFrames) {
    runXdotool("mousemove 700 500");
    runXdotool("mousedown 3");
    ASSERT_TRUE(processEventsUntil([] { return Mouse::instance()->getState().rightButton; }));

    // First frame with the button down: requests relative mode, turns nothing.
    runFrame();
    EXPECT_EQ(flyCamera.yaw, 0.0f);
    EXPECT_EQ(glfwGetInputMode(mainWindow, GLFW_CURSOR), GLFW_CURSOR_NORMAL);
    processPendingEvents();
    EXPECT_EQ(glfwGetInputMode(mainWindow, GLFW_CURSOR), GLFW_CURSOR_DISABLED);

    runXdotool("mousemove_relative 40 0");
    ASSERT_TRUE(processEventsUntil([] {
        runFrame();
        return flyCamera.yaw != 0.0f;
    }));
    EXPECT_LT(flyCamera.yaw, 0.0f) << "motion to the right lowers yaw";
    EXPECT_EQ(flyCamera.pitch, 0.0f);

    runXdotool("mouseup 3");
    ASSERT_TRUE(processEventsUntil([] {
        runFrame();
        return glfwGetInputMode(mainWindow, GLFW_CURSOR) == GLFW_CURSOR_NORMAL;
    }));
    EXPECT_EQ(Mouse::instance()->getState().positionMode, MouseMode::Absolute);
}

TEST_F(ShellTest, ACloseRequestEndsTheLoopBeforeAnotherFrame) {
    frameTimeMs = -1.0f;
    glfwSetWindowShouldClose(mainWindow, GLFW_TRUE);
    runMainLoop();
    EXPECT_EQ(frameTimeMs, -1.0f);
}

}  // namespace
