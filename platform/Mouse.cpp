#include "platform/Mouse.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

namespace {

Mouse* liveMouse = nullptr;

// Whole counts are reported; the fraction stays for the next read so slow motion is not lost.
int takeWholeCounts(double& motion) {
    double whole = std::trunc(motion);
    motion -= whole;
    // Beyond the int range the excess is dropped rather than overflowing the conversion.
    return static_cast<int>(std::clamp(whole, double(INT_MIN), double(INT_MAX)));
}

}  // namespace

Mouse::Mouse() {
    if (liveMouse != nullptr) {
        throw std::logic_error("Mouse is a singleton: only one mouse object may exist");
    }
    liveMouse = this;
}

Mouse::~Mouse() {
    liveMouse = nullptr;
}

Mouse* Mouse::instance() {
    return liveMouse;
}

void Mouse::setMode(MouseMode mode) {
    requestedMode = mode;
}

MouseState Mouse::getState() {
    if (modeInForce == MouseMode::Absolute) {
        return {modeInForce, pointerX, pointerY, rightButtonDown};
    }
    int x = takeWholeCounts(motionX);
    int y = takeWholeCounts(motionY);
    return {modeInForce, x, y, rightButtonDown};
}

bool Mouse::hasPendingMode() const {
    return requestedMode != modeInForce;
}

MouseMode Mouse::pendingMode() const {
    return requestedMode;
}

void Mouse::applyPendingMode() {
    if (!hasPendingMode()) {
        return;
    }
    modeInForce = requestedMode;
    // Motion from before the switch belongs to the old mode.
    motionX = 0.0;
    motionY = 0.0;
}

void Mouse::onRightButton(bool pressed) {
    rightButtonDown = pressed;
}

void Mouse::onPointerMoved(int x, int y) {
    pointerX = x;
    pointerY = y;
}

void Mouse::onRelativeMotion(double dx, double dy) {
    if (modeInForce != MouseMode::Relative || !std::isfinite(dx) || !std::isfinite(dy)) {
        return;
    }
    motionX += dx;
    motionY += dy;
}

void Mouse::onFocusLost() {
    // The release of a button held while the focus goes elsewhere never reaches this window.
    rightButtonDown = false;
    motionX = 0.0;
    motionY = 0.0;
}
