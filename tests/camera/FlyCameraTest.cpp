/*
 * Drives a FlyCamera frame by frame through scripted keys, mouse events, client sizes and frame
 * times, and checks the pose and the two matrices it stores. Input reaches the camera only through
 * shared state: the key reader, the live mouse and the client size, none of which is passed to it,
 * so cameras created inside a test see the same input as the fixture's. Pose fields written
 * directly take effect in the matrices at the next update, which therefore has to run before they
 * are read. Mouse input needs a fixed order: button event, update, mode change and motion, then
 * another update.
 */
#include "camera/FlyCamera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "data/LineDataset.h"
#include "platform/ClientArea.h"
#include "platform/KeyState.h"
#include "platform/Mouse.h"

namespace {

constexpr float pi = 3.14159265f;
constexpr float tolerance = 1e-5f;

// Each character is one key held down. It lives outside the fixture because fakeKeyReader gets
// nothing but the key to look up, so it also survives from one test to the next until SetUp clears
// it.
std::string heldKeys;

bool fakeKeyReader(char key) {
    return heldKeys.find(key) != std::string::npos;
}

// Compares by absolute difference, so a NaN component fails as well. The EXPECT form lets the
// remaining components and rows be reported after a first mismatch.
void expectFloat4(const Float4& actual, const Float4& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
    EXPECT_NEAR(actual.w, expected.w, tolerance) << what;
}

bool isFinite(const Float4& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

void expectAllFinite(const FlyCamera& camera) {
    EXPECT_TRUE(isFinite(camera.position));
    EXPECT_TRUE(isFinite(camera.forward));
    EXPECT_TRUE(isFinite(camera.up));
    for (int row = 0; row < 4; ++row) {
        EXPECT_TRUE(isFinite(camera.viewTransposed[row])) << "view row " << row;
        EXPECT_TRUE(isFinite(camera.projectionTransposed[row])) << "projection row " << row;
    }
}

// Two points with w = 1 give w = 0, so the result can be compared with a direction as a whole.
Float4 displacement(const Float4& from, const Float4& to) {
    return {to.x - from.x, to.y - from.y, to.z - from.z, to.w - from.w};
}

// A live mouse, a fake keyboard and a 1024 x 768 client area for every test.
class FlyCameraTest : public testing::Test {
protected:
    void SetUp() override {
        heldKeys.clear();
        setKeyStateReader(fakeKeyReader);
        clientWidth = 1024;
        clientHeight = 768;
    }
    void TearDown() override {
        // The reader and the client size outlive the fixture, so they are put back for whatever
        // runs next in this process.
        setKeyStateReader(nullptr);
        clientWidth = 1024;
        clientHeight = 768;
    }

    // What the platform does between two frames: apply the requested mode, then deliver events.
    void processEvents(double dx, double dy) {
        // The mode comes first because motion counts only under the mode in force when it arrives:
        // after a change back to absolute, the motion that follows must not turn the camera.
        mouse.applyPendingMode();
        mouse.onRelativeMotion(dx, dy);
    }

    // Holds the right button long enough for relative mode to be in force, then moves the mouse.
    void turn(FlyCamera& turned, double dx, double dy) {
        // The first update only sees the press and asks for relative mode, processEvents grants it
        // and delivers the motion, and the second update turns. Zero frame time keeps held keys
        // from moving the eye meanwhile. The button stays down afterwards, which callers either
        // rely on or undo.
        mouse.onRightButton(true);
        turned.update(0.0f);
        processEvents(dx, dy);
        turned.update(0.0f);
    }

    Mouse mouse;
    FlyCamera camera;
};

TEST_F(FlyCameraTest, FirstFrameWithoutInput) {
    camera.update(0.016f);

    expectFloat4(camera.forward, {0, 0, 1, 0}, "forward");
    expectFloat4(camera.up, {0, 1, 0, 0}, "up");
    expectFloat4(camera.position, {0, 0.4f, 0.75f, 1}, "position");
    // Rows are stored transposed, so the translation sits in the w column: the eye at (0, 0.4,
    // 0.75) appears negated as -0.4 and -0.75.
    const Float4 view[4] = {{1, 0, 0, 0}, {0, 1, 0, -0.4f}, {0, 0, 1, -0.75f}, {0, 0, 0, 1}};
    // The y scale 1.7320508 is 1 / tan(30 degrees), a vertical field of view of 60 degrees. The x
    // scale is that times 768 / 1024, negated, which mirrors the picture. Depth is 1.00001 -
    // 0.00100001 / z, so it is 0 at z = 0.001 and 1 at about z = 100.
    const Float4 projection[4] = {{-1.2990381f, 0, 0, 0},
                                  {0, 1.7320508f, 0, 0},
                                  {0, 0, 1.00001f, -0.00100001f},
                                  {0, 0, 1, 0}};
    for (int row = 0; row < 4; ++row) {
        expectFloat4(camera.viewTransposed[row], view[row], "view row " + std::to_string(row));
        expectFloat4(camera.projectionTransposed[row], projection[row],
                     "projection row " + std::to_string(row));
    }
}

TEST_F(FlyCameraTest, MouseLookStartsOneFrameAfterThePressAndEndsOneFrameAfterTheRelease) {
    camera.update(0.0f);
    mouse.onRightButton(true);
    camera.update(0.0f);
    EXPECT_EQ(camera.yaw, 0.0f) << "the frame that first sees the button must not turn";
    // The update has only requested the mode; it is not in force until processEvents applies it.
    EXPECT_TRUE(mouse.hasPendingMode());
    EXPECT_EQ(mouse.pendingMode(), MouseMode::Relative);

    // One count turns by 0.004 radians: 10 counts give a yaw of -0.04 and 5 give a pitch of -0.02.
    processEvents(10.0, 5.0);
    camera.update(0.0f);
    EXPECT_FLOAT_EQ(camera.yaw, -0.04f);
    EXPECT_FLOAT_EQ(camera.pitch, -0.02f);
    // Right and towards the user: the view turns towards -x and down.
    EXPECT_LT(camera.forward.x, 0.0f);
    EXPECT_LT(camera.forward.y, 0.0f);

    // No update has seen the release yet, so no mode change is pending and relative mode still
    // holds when the 5 counts arrive: -0.04 - 0.02 = -0.06.
    mouse.onRightButton(false);
    processEvents(5.0, 0.0);
    camera.update(0.0f);
    EXPECT_FLOAT_EQ(camera.yaw, -0.06f) << "the frame that first sees the release still turns";
    EXPECT_EQ(mouse.pendingMode(), MouseMode::Absolute);

    // Absolute mode is applied before this motion, so it is dropped. Counted, it would bring yaw
    // to -0.26 and pitch to -0.22.
    processEvents(50.0, 50.0);
    camera.update(0.0f);
    EXPECT_FLOAT_EQ(camera.yaw, -0.06f);
    EXPECT_FLOAT_EQ(camera.pitch, -0.02f);
}

struct PitchCase {
    double dy;
    float expectedPitch;
};

TEST_F(FlyCameraTest, PitchStaysWithinTheLimitYawDoesNot) {
    const float limit = FlyCamera::pitchLimit;
    // At 0.004 radians per count, 1000 counts ask for 4 radians, well past the vertical, and must
    // stop at the limit, while 100 counts stay below it at 0.4. The 1e12 cases check that an
    // absurd motion is clamped too and leaves no infinity or NaN in the matrices.
    const PitchCase cases[] = {
        {1000.0, -limit}, {-1000.0, limit}, {1e12, -limit}, {-1e12, limit}, {100.0, -0.4f},
    };
    for (const PitchCase& c : cases) {
        // Pitch accumulates, so each case needs its own camera; the mouse is shared and keeps its
        // button down from case to case.
        FlyCamera fresh;
        turn(fresh, 0.0, c.dy);
        EXPECT_NEAR(fresh.pitch, c.expectedPitch, tolerance) << "dy " << c.dy;
        expectAllFinite(fresh);
    }

    // Relies on turn() having left the button down and relative mode in force. Ten frames of 1000
    // counts make -40 radians, just past six full turns (-37.7); losing a single frame would give
    // -36 and fail.
    for (int frame = 0; frame < 10; ++frame) {
        processEvents(1000.0, 0.0);
        camera.update(0.0f);
    }
    EXPECT_LT(camera.yaw, -2.0f * pi * 6.0f) << "yaw is never wrapped";
}

struct FrameSplit {
    int frames;
    float seconds;
};

TEST_F(FlyCameraTest, HoldingWForHalfASecondMovesHalfAUnitAtAnyFrameRate) {
    // Frames times seconds is 0.5 in each split, so at one unit per second the distance must come
    // out the same.
    const FrameSplit splits[] = {{1, 0.5f}, {50, 0.01f}, {5, 0.1f}, {500, 0.001f}};
    heldKeys = "W";
    for (const FrameSplit& split : splits) {
        FlyCamera fresh;
        fresh.yaw = 0.3f;
        fresh.pitch = 0.2f;
        const Float4 start = fresh.position;
        for (int frame = 0; frame < split.frames; ++frame) {
            fresh.update(split.seconds);
        }
        // The viewing direction is (sin yaw cos pitch, sin pitch, cos yaw cos pitch). Half a unit
        // along it is about (0.145, 0.099, 0.468).
        Float4 expected = {0.5f * std::sin(0.3f) * std::cos(0.2f), 0.5f * std::sin(0.2f),
                           0.5f * std::cos(0.3f) * std::cos(0.2f), 0.0f};
        // 500 single-precision additions round a little on the way.
        Float4 moved = displacement(start, fresh.position);
        EXPECT_NEAR(moved.x, expected.x, 1e-4f) << split.frames << " frames";
        EXPECT_NEAR(moved.y, expected.y, 1e-4f) << split.frames << " frames";
        EXPECT_NEAR(moved.z, expected.z, 1e-4f) << split.frames << " frames";
    }
}

struct KeyCase {
    const char* keys;
    float pitch;
    Float4 motionPerSecond;
};

TEST_F(FlyCameraTest, KeysMoveAlongTheCameraAxes) {
    const float down45 = -pi / 4.0f;
    const float side = std::cos(down45);
    // Right is -x at yaw 0 because the picture is mirrored. E and Q follow the camera's tilted up
    // axis, not the world's. At 45 degrees down, W keeps full speed but the sideways and up keys
    // are scaled by cos(pitch): up is (0, 0.7071, 0.7071), and times 0.7071 that gives (0, 0.5,
    // 0.5). Opposite keys held together cancel.
    const KeyCase cases[] = {
        {"W", 0.0f, {0, 0, 1, 0}},
        {"S", 0.0f, {0, 0, -1, 0}},
        {"D", 0.0f, {-1, 0, 0, 0}},
        {"A", 0.0f, {1, 0, 0, 0}},
        {"E", 0.0f, {0, 1, 0, 0}},
        {"Q", 0.0f, {0, -1, 0, 0}},
        {"E", down45, {0, 0.5f, 0.5f, 0}},
        {"Q", down45, {0, -0.5f, -0.5f, 0}},
        {"D", down45, {-side, 0, 0, 0}},
        {"W", down45, {0, -side, side, 0}},
        {"WS", 0.0f, {0, 0, 0, 0}},
        {"AD", 0.0f, {0, 0, 0, 0}},
        {"EQ", down45, {0, 0, 0, 0}},
    };
    for (const KeyCase& c : cases) {
        FlyCamera fresh;
        fresh.pitch = c.pitch;
        const Float4 start = fresh.position;
        heldKeys = c.keys;
        // A frame of one second makes the displacement equal to the motion per second.
        fresh.update(1.0f);
        expectFloat4(displacement(start, fresh.position), c.motionPerSecond,
                     std::string(c.keys) + " at pitch " + std::to_string(c.pitch));
    }
}

struct ClientSizeCase {
    int32_t width;
    int32_t height;
    float expectedW;
};

TEST_F(FlyCameraTest, ProjectionFollowsTheClientSizeAndKeepsTheLastValidAspect) {
    // The vertical scale, 1 / tan(30 degrees). It is the same for each size; only the x scale
    // follows the aspect, for example -h * 3 at 300 x 900.
    const float h = 1.7320508f;
    const float w1024x768 = -h * 768.0f / 1024.0f;
    // Run in order: each zero-size step keeps the aspect of the step before it.
    const float w1920x1080 = -h * 1080.0f / 1920.0f;
    const ClientSizeCase steps[] = {
        {1024, 768, w1024x768},   {1024, 0, w1024x768}, {0, 0, w1024x768}, {0, 768, w1024x768},
        {1920, 1080, w1920x1080}, {1920, 0, w1920x1080}, {300, 900, -h * 3.0f},
    };
    // One camera runs through all steps, since the aspect to fall back on is what it kept from
    // earlier updates.
    for (const ClientSizeCase& step : steps) {
        clientWidth = step.width;
        clientHeight = step.height;
        camera.update(0.016f);
        EXPECT_NEAR(camera.projectionTransposed[0].x, step.expectedW, tolerance)
            << step.width << " x " << step.height;
        EXPECT_NEAR(camera.projectionTransposed[1].y, h, tolerance);
        expectAllFinite(camera);
    }
}

TEST_F(FlyCameraTest, ZeroSizeOnTheVeryFirstFrameStillGivesAFiniteProjection) {
    clientWidth = 0;
    clientHeight = 0;
    // No update has seen a valid size yet, so there is no earlier aspect to keep. Only finiteness
    // and the mirroring sign are required here, not a particular aspect.
    camera.update(0.016f);
    expectAllFinite(camera);
    EXPECT_LT(camera.projectionTransposed[0].x, 0.0f) << "the picture stays mirrored";
}

struct FrameTimeCase {
    float seconds;
    float expectedForwardMotion;
};

TEST_F(FlyCameraTest, InvalidFrameTimesDoNotMoveTheEyeLongOnesDo) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN, negative and infinite times count as no time at all. A finite long frame is not
    // shortened: 5 seconds move the eye 5 units.
    const FrameTimeCase cases[] = {
        {nan, 0.0f}, {-nan, 0.0f}, {-0.5f, 0.0f}, {-inf, 0.0f}, {inf, 0.0f}, {5.0f, 5.0f},
    };
    heldKeys = "W";
    for (const FrameTimeCase& c : cases) {
        FlyCamera fresh;
        fresh.update(c.seconds);
        // The eye starts at z = 0.75 and looks along +z, so the forward motion is the change in z.
        EXPECT_FLOAT_EQ(fresh.position.z - 0.75f, c.expectedForwardMotion) << "dt " << c.seconds;
        expectAllFinite(fresh);
    }
}

TEST_F(FlyCameraTest, HugeStepsNeverGiveANonFiniteMatrix) {
    // Looking along (1, 1, 1): every eye coordinate grows at once, and the view translation of
    // the z row sums all three of them.
    camera.yaw = pi / 4.0f;
    // The sine of this pitch is 1/√3 and its cosine √(2/3); times sin or cos of 45 degrees, that
    // gives 0.577 for x and z as well.
    camera.pitch = std::asin(1.0f / std::sqrt(3.0f));
    heldKeys = "W";
    // The first three steps and one of 0.8 * FLT_MAX put the eye about 3.0e38 along the view,
    // still within float range. Another such step would leave each coordinate finite at about
    // 3.3e38, yet the z row's translation would reach 5.7e38 and overflow, so checking the
    // position alone is not enough.
    const float frameTimes[] = {1e37f, 1e37f, 1e37f, 0.8f * FLT_MAX, 0.8f * FLT_MAX, FLT_MAX};
    for (float seconds : frameTimes) {
        camera.update(seconds);
        expectAllFinite(camera);
    }
    // Three steps of 1e37 already give x of about 1.7e37, so a camera that simply refused big
    // steps would fail here.
    EXPECT_GT(camera.position.x, 1e37f) << "steps that keep the view finite are taken";
}

// Where a world point lands in the picture: normalised device coordinates (x, y in -1..1 on
// screen, z the depth 0..1), through the camera's stored matrices as the shaders apply them.
Float4 projected(const FlyCamera& camera, float x, float y, float z) {
    const Float4 point = {x, y, z, 1.0f};
    auto row = [](const Float4& r, const Float4& v) { return r.x * v.x + r.y * v.y + r.z * v.z + r.w * v.w; };
    Float4 view;
    view.x = row(camera.viewTransposed[0], point);
    view.y = row(camera.viewTransposed[1], point);
    view.z = row(camera.viewTransposed[2], point);
    view.w = row(camera.viewTransposed[3], point);
    // The last projection row is (0, 0, 1, 0), so this is the view-space z, the distance in front
    // of the eye. It is returned as w for callers to check.
    const float clipW = row(camera.projectionTransposed[3], view);
    return {row(camera.projectionTransposed[0], view) / clipW, row(camera.projectionTransposed[1], view) / clipW,
            row(camera.projectionTransposed[2], view) / clipW, clipW};
}

// The span's left and right are fractions of the picture width, counted from its left edge.
struct FramingCase {
    const char* name;
    float yaw, pitch;
    int32_t width, height;
    float boundsMin[3], boundsMax[3];
    ViewSpan span;
};

// Framing keeps the viewing direction, centres the box in the span it is given and makes it fill
// that span: every corner inside, the outermost on the edge of the span shrunk by the margin.
TEST_F(FlyCameraTest, FrameBoxFillsTheViewFromTheCurrentDirection) {
    const FramingCase cases[] = {
        {"unit cube, start direction", 0.0f, 0.0f, 1024, 768, {0, 0, 0}, {1, 1, 1}, {}},
        {"flat slab from above", 0.3f, -1.2f, 1024, 768, {0, 0.4f, 0}, {1, 0.45f, 1}, {}},
        {"long bar in a tall window", 0.7f, 0.2f, 400, 900, {0, 0.5f, 0.5f}, {1, 0.52f, 0.52f}, {}},
        {"small box far off, looking back", pi, 0.3f, 1920, 1080, {0.8f, 0.1f, 0.7f}, {0.85f, 0.2f, 0.72f}, {}},
        {"straight down the pitch limit", 2.0f, -1.56f, 1024, 768, {0.1f, 0.2f, 0.3f}, {0.6f, 0.9f, 0.4f}, {}},
        {"right of a tool box", 0.0f, 0.0f, 1024, 768, {0, 0, 0}, {1, 1, 1}, {0.3f, 1.0f}},
        {"deep box beside a panel, turned", 0.9f, -0.4f, 1280, 720, {0, 0, 0}, {0.2f, 0.3f, 1}, {0.0f, 0.55f}},
    };
    for (const FramingCase& c : cases) {
        SCOPED_TRACE(c.name);
        clientWidth = c.width;
        clientHeight = c.height;
        FlyCamera framed;
        framed.yaw = c.yaw;
        framed.pitch = c.pitch;
        // Brings forward up to date with the yaw and pitch just set, so that there is a valid
        // direction to compare with after framing.
        framed.update(0.0f);
        const Float4 forwardBefore = framed.forward;
        framed.frameBox(c.boundsMin, c.boundsMax, c.span);
        // Rebuilds the stored matrices from the framed position before projected() reads them.
        framed.update(0.0f);

        expectFloat4(framed.forward, forwardBefore, "forward");
        // The span in the projection's x, which runs from -1 at the picture's left edge to 1.
        const float spanCentre = c.span.left + c.span.right - 1.0f;
        // A span of 0.3 to 1.0 has its centre at 0.3 and a half width of 0.7 in projection units,
        // so it covers -0.4 to 1.
        const float spanHalfWidth = c.span.right - c.span.left;
        const Float4 centre = projected(framed, 0.5f * (c.boundsMin[0] + c.boundsMax[0]),
                                        0.5f * (c.boundsMin[1] + c.boundsMax[1]),
                                        0.5f * (c.boundsMin[2] + c.boundsMax[2]));
        EXPECT_NEAR(centre.x, spanCentre, 1e-4f);
        EXPECT_NEAR(centre.y, 0.0f, 1e-4f);
        float outermost = 0.0f;
        // Bits 0, 1 and 2 of the index choose the maximum in x, y and z: corner 5 is maximum x,
        // minimum y, maximum z.
        for (int corner = 0; corner < 8; ++corner) {
            const Float4 p = projected(framed, (corner & 1) != 0 ? c.boundsMax[0] : c.boundsMin[0],
                                       (corner & 2) != 0 ? c.boundsMax[1] : c.boundsMin[1],
                                       (corner & 4) != 0 ? c.boundsMax[2] : c.boundsMin[2]);
            // Checked separately because dividing by a negative w can still give x and y that look
            // inside the picture.
            EXPECT_GT(p.w, 0.0f) << "corner " << corner << " behind the eye";
            EXPECT_GT(p.z, 0.0f) << "corner " << corner << " before the near plane";
            EXPECT_LT(p.z, 1.0f) << "corner " << corner << " beyond the far plane";
            // Each direction is scaled so that 1 is the edge, of the span in x and of the full
            // picture height in y. The larger one limits how close the camera can get.
            outermost = std::max({outermost, std::fabs(p.x - spanCentre) / spanHalfWidth, std::fabs(p.y)});
        }
        EXPECT_NEAR(outermost, 1.0f - FlyCamera::frameMargin, 2e-3f);
    }
}

TEST_F(FlyCameraTest, FrameBoxOfAPointLooksAtItFromTheMinimumDistanceAndAnEmptyBoxChangesNothing) {
    camera.yaw = 1.0f;
    camera.update(0.0f);
    const float point[3] = {0.25f, 0.5f, 0.75f};
    // A box without extent gives no size to fit, so the minimum distance alone decides where the
    // eye goes.
    camera.frameBox(point, point);
    camera.update(0.0f);
    const Float4 seen = projected(camera, point[0], point[1], point[2]);
    EXPECT_NEAR(seen.x, 0.0f, 1e-4f);
    EXPECT_NEAR(seen.y, 0.0f, 1e-4f);
    EXPECT_NEAR(seen.w, FlyCamera::minFrameDistance, 1e-5f) << "distance in front of the eye";

    const Float4 before = camera.position;
    const LineDataset empty;  // bounds before any vertex: min 1, max 0
    camera.frameBox(empty.boundsMin, empty.boundsMax);
    expectFloat4(camera.position, before, "position after framing an empty box");
    const float notFinite[3] = {0.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f};
    // One NaN in a single bound is enough to reject the box; otherwise it would spread into the
    // position.
    camera.frameBox(notFinite, point);
    expectFloat4(camera.position, before, "position after framing a box with NaN");
}

TEST_F(FlyCameraTest, ResetPoseReturnsToTheStartPicture) {
    FlyCamera moved;
    turn(moved, 120.0, -40.0);
    heldKeys = "WD";
    moved.update(0.5f);
    // Keys and button are released before the reset so that the update after it adds no motion of
    // its own to the start pose.
    heldKeys.clear();
    mouse.onRightButton(false);
    // Guards against a vacuous pass: if the turn had done nothing, the comparison below would hold
    // without a reset.
    ASSERT_NE(moved.yaw, 0.0f);

    moved.resetPose();
    moved.update(0.0f);
    FlyCamera fresh;
    fresh.update(0.0f);
    expectFloat4(moved.position, fresh.position, "position");
    expectFloat4(moved.forward, fresh.forward, "forward");
    for (int row = 0; row < 4; ++row) {
        expectFloat4(moved.viewTransposed[row], fresh.viewTransposed[row], "view row " + std::to_string(row));
    }
}

}  // namespace
