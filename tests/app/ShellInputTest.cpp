// Keyboard and mouse reaching the camera through the shell. These tests press keys and buttons
// on the whole X display, so CTest runs them while no other test runs.
#include "tests/app/ShellFixture.h"

// After the fixture, which brings the GL header GLFW's must follow.
#include <GLFW/glfw3.h>

#include "platform/KeyState.h"
#include "platform/Mouse.h"

namespace {

void runXdotool(const char* arguments) {
    std::string command = std::string("xdotool ") + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

class ShellInputTest : public ShellTest {
protected:
    // A test that stops half-way must not leave a key or button held for the tests after it.
    void TearDown() override {
        std::system("xdotool keyup w mouseup 3");
        ShellTest::TearDown();
    }
};

TEST_F(ShellInputTest, AFrameMovesTheCameraByTheMeasuredFrameTimeInSeconds) {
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

TEST_F(ShellInputTest, RightButtonTurnsTheCameraInRelativeModeFromTheFollowingFrames) {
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

}  // namespace
