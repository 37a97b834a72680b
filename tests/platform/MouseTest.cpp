/*
 * Checks how Mouse turns pointer, motion, button and focus events into the state that getState
 * returns, and how isKeyDown answers through an installed reader. A mode change takes two steps:
 * setMode records the request and applyPendingMode puts it into force, and until then reads stay
 * in the old mode. In relative mode motion adds up between reads, and each read takes the whole
 * units and leaves the fraction. Only one Mouse can exist at a time, so the fixture builds a fresh
 * one for each test.
 */
#include <climits>
#include <cmath>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/KeyState.h"
#include "platform/Mouse.h"

namespace {

class MouseTest : public ::testing::Test {
protected:
    void switchTo(MouseMode mode) {
        mouse.setMode(mode);
        mouse.applyPendingMode();
    }

    Mouse mouse;
};

// The last check matters as much as the throw: the failed construction must not unregister or
// replace the first instance.
TEST_F(MouseTest, OnlyOneMouseMayExist) {
    EXPECT_EQ(Mouse::instance(), &mouse);
    EXPECT_THROW(Mouse second, std::logic_error);
    EXPECT_EQ(Mouse::instance(), &mouse);
}

TEST(MouseLifetime, AnotherMouseMayFollowOnceTheFirstIsGone) {
    { Mouse first; }
    EXPECT_EQ(Mouse::instance(), nullptr);
    Mouse next;
    EXPECT_EQ(Mouse::instance(), &next);
}

TEST_F(MouseTest, StartsAbsoluteWithButtonReleased) {
    mouse.onPointerMoved(120, 45);
    MouseState state = mouse.getState();
    EXPECT_EQ(state.positionMode, MouseMode::Absolute);
    EXPECT_EQ(state.x, 120);
    EXPECT_EQ(state.y, 45);
    EXPECT_FALSE(state.rightButton);
}

TEST_F(MouseTest, ModeChangeIsSeenOnlyAfterEventsWereProcessed) {
    mouse.setMode(MouseMode::Relative);
    EXPECT_TRUE(mouse.hasPendingMode());
    EXPECT_EQ(mouse.pendingMode(), MouseMode::Relative);
    EXPECT_EQ(mouse.getState().positionMode, MouseMode::Absolute);

    mouse.applyPendingMode();
    EXPECT_FALSE(mouse.hasPendingMode());
    EXPECT_EQ(mouse.getState().positionMode, MouseMode::Relative);

    mouse.setMode(MouseMode::Absolute);
    EXPECT_EQ(mouse.getState().positionMode, MouseMode::Relative);
    mouse.applyPendingMode();
    EXPECT_EQ(mouse.getState().positionMode, MouseMode::Absolute);
}

// A request for the current mode must not become pending, and applying with nothing pending must
// keep the motion gathered so far, here 6 and -2.
TEST_F(MouseTest, RequestingTheModeInForceChangesNothing) {
    switchTo(MouseMode::Relative);
    mouse.onRelativeMotion(6.0, -2.0);
    mouse.setMode(MouseMode::Relative);
    EXPECT_FALSE(mouse.hasPendingMode());
    mouse.applyPendingMode();
    MouseState state = mouse.getState();
    EXPECT_EQ(state.x, 6);
    EXPECT_EQ(state.y, -2);
}

TEST_F(MouseTest, RelativeModeReportsMotionSinceThePreviousRead) {
    struct Case {
        double moves[3][2];
        int expectedX, expectedY;
    };
    // Each case is one read; fractions left by a case carry into the next one.
    const Case cases[] = {
        {{{3, -2}, {4, 1}, {0, 0}}, 7, -1},
        {{{0, 0}, {0, 0}, {0, 0}}, 0, 0},
        {{{0.5, -0.5}, {0.75, -0.75}, {0, 0}}, 1, -1},
        {{{0.75, -0.75}, {0, 0}, {0, 0}}, 1, -1},
        {{{-10, 10}, {10, -10}, {-1, 1}}, -1, 1},
    };
    switchTo(MouseMode::Relative);
    for (const Case& c : cases) {
        for (const auto& move : c.moves) {
            mouse.onRelativeMotion(move[0], move[1]);
        }
        MouseState state = mouse.getState();
        EXPECT_EQ(state.x, c.expectedX);
        EXPECT_EQ(state.y, c.expectedY);
    }
}

// Motion that arrives in absolute mode is dropped, not saved for later. Unread relative motion is
// also lost on the way through absolute mode, so the 8 and 9 do not turn up after the return.
TEST_F(MouseTest, MotionOutsideRelativeModeIsNeverReported) {
    mouse.onRelativeMotion(50.0, 50.0);
    switchTo(MouseMode::Relative);
    EXPECT_EQ(mouse.getState().x, 0);

    mouse.onRelativeMotion(8.0, 9.0);
    switchTo(MouseMode::Absolute);
    switchTo(MouseMode::Relative);
    MouseState state = mouse.getState();
    EXPECT_EQ(state.x, 0);
    EXPECT_EQ(state.y, 0);
}

TEST_F(MouseTest, MotionWaitingForAModeChangeIsStillReadInTheOldMode) {
    switchTo(MouseMode::Relative);
    mouse.onRelativeMotion(5.0, 3.0);
    mouse.setMode(MouseMode::Absolute);
    MouseState state = mouse.getState();
    EXPECT_EQ(state.positionMode, MouseMode::Relative);
    EXPECT_EQ(state.x, 5);
    EXPECT_EQ(state.y, 3);
}

// Sums beyond int are clamped, and the excess is not carried over: the next read gives 2 and 1.
// Motion that is not finite has to be discarded before it is added, since NaN or infinity would
// otherwise stay in the sum whatever followed.
TEST_F(MouseTest, ExtremeOrBrokenMotionStaysInRange) {
    switchTo(MouseMode::Relative);
    mouse.onRelativeMotion(1e12, -1e12);
    MouseState state = mouse.getState();
    EXPECT_EQ(state.x, INT_MAX);
    EXPECT_EQ(state.y, INT_MIN);

    mouse.onRelativeMotion(NAN, INFINITY);
    mouse.onRelativeMotion(2.0, 1.0);
    state = mouse.getState();
    EXPECT_EQ(state.x, 2);
    EXPECT_EQ(state.y, 1);
}

TEST_F(MouseTest, RightButtonIsReportedInBothModes) {
    for (MouseMode mode : {MouseMode::Absolute, MouseMode::Relative}) {
        switchTo(mode);
        mouse.onRightButton(true);
        EXPECT_TRUE(mouse.getState().rightButton);
        EXPECT_TRUE(mouse.getState().rightButton) << "reading must not clear the button";
        mouse.onRightButton(false);
        EXPECT_FALSE(mouse.getState().rightButton);
    }
}

// The button reads as released although no release event came, and the motion gathered before the
// loss is gone.
TEST_F(MouseTest, FocusLossReleasesTheButtonAndDropsUnreadMotion) {
    switchTo(MouseMode::Relative);
    mouse.onRightButton(true);
    mouse.onRelativeMotion(30.0, -4.0);
    mouse.onFocusLost();
    MouseState state = mouse.getState();
    EXPECT_FALSE(state.rightButton);
    EXPECT_EQ(state.x, 0);
    EXPECT_EQ(state.y, 0);
}

bool onlyWIsDown(char key) {
    return key == 'W';
}

TEST(KeyState, AsksTheInstalledReaderAndReadsReleasedWithoutOne) {
    setKeyStateReader(onlyWIsDown);
    EXPECT_TRUE(isKeyDown('W'));
    EXPECT_FALSE(isKeyDown('S'));
    setKeyStateReader(nullptr);
    EXPECT_FALSE(isKeyDown('W'));
}

}  // namespace
