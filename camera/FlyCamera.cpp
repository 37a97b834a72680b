#include "camera/FlyCamera.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ClientArea.h"
#include "platform/KeyState.h"
#include "platform/Mouse.h"

FlyCamera flyCamera;

namespace {

const Float4 worldUp = {0.0f, 1.0f, 0.0f, 0.0f};

// The vector helpers work on x, y, z; they return directions (w = 0).
Float4 cross(const Float4& a, const Float4& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

float dot(const Float4& a, const Float4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Float4 scaled(const Float4& v, float factor) {
    return {v.x * factor, v.y * factor, v.z * factor, 0.0f};
}

Float4 normalised(const Float4& v) {
    float length = std::sqrt(dot(v, v));
    if (length == 0.0f) {
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    return scaled(v, 1.0f / length);
}

// Each view translation is a sum of three products of an eye coordinate with an axis component
// of at most 1, so a quarter of the float range keeps it finite.
const float maxEyeCoordinate = std::numeric_limits<float>::max() / 4.0f;

bool keepsViewFinite(const Float4& eye) {
    return std::fabs(eye.x) <= maxEyeCoordinate && std::fabs(eye.y) <= maxEyeCoordinate &&
           std::fabs(eye.z) <= maxEyeCoordinate;
}

struct KeyMotion {
    char key;
    enum class Axis { Forward, Right, Up } axis;
    float sign;
};

// Tested in this order every frame; opposite keys held together cancel.
const KeyMotion keyMotions[] = {
    {'W', KeyMotion::Axis::Forward, +1.0f},
    {'S', KeyMotion::Axis::Forward, -1.0f},
    {'A', KeyMotion::Axis::Right, -1.0f},
    {'D', KeyMotion::Axis::Right, +1.0f},
    {'E', KeyMotion::Axis::Up, +1.0f},
    {'Q', KeyMotion::Axis::Up, -1.0f},
};

}  // namespace

void FlyCamera::update(float frameSeconds) {
    // A clock that steps backwards or a broken measurement must not move the eye.
    if (!std::isfinite(frameSeconds) || frameSeconds < 0.0f) {
        frameSeconds = 0.0f;
    }
    updateLook();
    moveWithKeys(frameSeconds);
    updateView();
    updateProjection();
}

void FlyCamera::updateMatrices() {
    deriveAxes();
    updateView();
    updateProjection();
}

void FlyCamera::updateLook() {
    Mouse* mouse = Mouse::instance();
    if (mouse != nullptr) {
        MouseState state = mouse->getState();
        // The mode in force decides; the request below only affects later frames.
        if (state.positionMode == MouseMode::Relative) {
            pitch -= lookSensitivity * static_cast<float>(state.y);
            yaw -= lookSensitivity * static_cast<float>(state.x);
        }
        mouse->setMode(state.rightButton ? MouseMode::Relative : MouseMode::Absolute);
    }
    pitch = std::min(std::max(pitch, -pitchLimit), pitchLimit);
    deriveAxes();
}

void FlyCamera::deriveAxes() {
    float cosPitch = std::cos(pitch);
    forward = {std::sin(yaw) * cosPitch, std::sin(pitch), std::cos(yaw) * cosPitch, 0.0f};
    up = cross(cross(forward, worldUp), forward);
}

void FlyCamera::frameBox(const float (&boundsMin)[3], const float (&boundsMax)[3], ViewSpan span) {
    for (int axis = 0; axis < 3; ++axis) {
        if (!std::isfinite(boundsMin[axis]) || !std::isfinite(boundsMax[axis]) || boundsMin[axis] > boundsMax[axis]) {
            return;
        }
    }
    if (!(span.left >= 0.0f && span.left < span.right && span.right <= 1.0f)) {
        span = ViewSpan{};
    }
    deriveAxes();
    // The axes of the view matrix, so that the fit is measured the way the picture is drawn.
    const Float4 zAxis = normalised(forward);
    const Float4 xAxis = normalised(cross(up, zAxis));
    const Float4 yAxis = cross(zAxis, xAxis);
    const Float4 centre = {0.5f * (boundsMin[0] + boundsMax[0]), 0.5f * (boundsMin[1] + boundsMax[1]),
                           0.5f * (boundsMin[2] + boundsMax[2]), 1.0f};
    const float tanHalfHeight = std::tan(0.5f * fieldOfView) * (1.0f - frameMargin);
    const float tanHalfWidth = tanHalfHeight * std::fabs(aspectRatio);
    const float tanHalfViewWidth = std::tan(0.5f * fieldOfView) * std::fabs(aspectRatio);
    // The span's centre and half width in the view's normalised x (-1 .. 1).
    const float spanCentre = span.left + span.right - 1.0f;
    const float spanWidth = span.right - span.left;

    // For each corner at offset (x, y, z) from the centre in view axes, an eye at distance d
    // behind the centre sees it at depth d + z, which must reach |x| / tanHalfWidth and
    // |y| / tanHalfHeight, and lie in front of the eye. In a span off the view's centre the eye
    // sits spanCentre * d * tanHalfViewWidth to the side, so the centre is seen in the span's
    // middle and a corner at x + spanCentre * z * tanHalfViewWidth from it (the view's x axis
    // points to the left of the picture), within a width narrowed to the span.
    float distance = 0.0f;
    for (int corner = 0; corner < 8; ++corner) {
        const Float4 offset = {((corner & 1) != 0 ? boundsMax[0] : boundsMin[0]) - centre.x,
                               ((corner & 2) != 0 ? boundsMax[1] : boundsMin[1]) - centre.y,
                               ((corner & 4) != 0 ? boundsMax[2] : boundsMin[2]) - centre.z, 0.0f};
        const float depthOffset = dot(offset, zAxis);
        const float sideOffset = dot(offset, xAxis) + spanCentre * depthOffset * tanHalfViewWidth;
        const float neededDepth = std::max({std::fabs(sideOffset) / (spanWidth * tanHalfWidth),
                                            std::fabs(dot(offset, yAxis)) / tanHalfHeight, minFrameDistance});
        distance = std::max(distance, neededDepth - depthOffset);
    }
    position = {centre.x - distance * zAxis.x, centre.y - distance * zAxis.y, centre.z - distance * zAxis.z, 1.0f};
    if (spanCentre != 0.0f) {
        const float side = spanCentre * distance * tanHalfViewWidth;
        position = {position.x + side * xAxis.x, position.y + side * xAxis.y, position.z + side * xAxis.z, 1.0f};
    }
}

void FlyCamera::resetPose() {
    position = startPosition;
    yaw = 0.0f;
    pitch = 0.0f;
    deriveAxes();
}

void FlyCamera::moveWithKeys(float frameSeconds) {
    const Float4 right = cross(forward, up);
    for (const KeyMotion& motion : keyMotions) {
        if (!isKeyDown(motion.key)) {
            continue;
        }
        const Float4& axis = motion.axis == KeyMotion::Axis::Forward ? forward
                             : motion.axis == KeyMotion::Axis::Right ? right
                                                                      : up;
        Float4 step = scaled(axis, motion.sign * frameSeconds);
        Float4 moved = {position.x + step.x, position.y + step.y, position.z + step.z, 1.0f};
        if (keepsViewFinite(moved)) {
            position = moved;
        }
    }
}

void FlyCamera::updateView() {
    Float4 zAxis = normalised(forward);
    Float4 xAxis = normalised(cross(up, zAxis));
    Float4 yAxis = cross(zAxis, xAxis);
    viewTransposed[0] = {xAxis.x, xAxis.y, xAxis.z, -dot(xAxis, position)};
    viewTransposed[1] = {yAxis.x, yAxis.y, yAxis.z, -dot(yAxis, position)};
    viewTransposed[2] = {zAxis.x, zAxis.y, zAxis.z, -dot(zAxis, position)};
    viewTransposed[3] = {0.0f, 0.0f, 0.0f, 1.0f};
}

void FlyCamera::updateProjection() {
    // A minimised or squashed window has no aspect ratio of its own.
    if (clientWidth > 0 && clientHeight > 0) {
        aspectRatio = static_cast<float>(-clientWidth) / static_cast<float>(clientHeight);
    }
    float h = std::cos(0.5f * fieldOfView) / std::sin(0.5f * fieldOfView);
    float w = h / aspectRatio;
    float depthRange = farPlane / (farPlane - nearPlane);
    projectionTransposed[0] = {w, 0.0f, 0.0f, 0.0f};
    projectionTransposed[1] = {0.0f, h, 0.0f, 0.0f};
    projectionTransposed[2] = {0.0f, 0.0f, depthRange, -depthRange * nearPlane};
    projectionTransposed[3] = {0.0f, 0.0f, 1.0f, 0.0f};
}
