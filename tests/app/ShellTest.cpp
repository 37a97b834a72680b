// Window, resize path and loop end of the shell.
#include "tests/app/ShellFixture.h"

#include "platform/Mouse.h"
#include "render/FrameConstants.h"
#include "render/Renderer.h"
#include "render/RendererObjects.h"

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
    glGetNamedBufferSubData(frameConstantBuffer, 0, sizeof(constants), &constants);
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

}  // namespace
