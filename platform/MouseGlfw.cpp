/*
 * Turns GLFW cursor positions into the differences and pixels the Mouse takes, sharing the bound
 * window and the last cursor position between the functions. Mode changes and cursor events both
 * renew that last position, so the next difference starts from it.
 */
#include "platform/MouseGlfw.h"

#include <algorithm>
#include <climits>

#include <GLFW/glfw3.h>

#include "platform/Mouse.h"

namespace {

GLFWwindow* boundWindow = nullptr;
double lastCursorX = 0.0;
double lastCursorY = 0.0;

Mouse* boundMouse() {
    return boundWindow != nullptr ? Mouse::instance() : nullptr;
}

int toPixel(double coordinate) {
    // Clamped first because converting a double outside the int range is undefined; the fraction
    // is cut toward zero, so 12.9 becomes 12.
    return static_cast<int>(std::clamp(coordinate, double(INT_MIN), double(INT_MAX)));
}

void setCursorMode(MouseMode mode) {
    glfwSetInputMode(boundWindow, GLFW_CURSOR,
                     mode == MouseMode::Relative ? GLFW_CURSOR_DISABLED : GLFW_CURSOR_NORMAL);
    // Motion is measured from where the cursor is after the switch, not from before it.
    glfwGetCursorPos(boundWindow, &lastCursorX, &lastCursorY);
}

}  // namespace

void bindMouseToWindow(GLFWwindow* window) {
    boundWindow = window;
    if (window != nullptr && glfwRawMouseMotionSupported()) {
        glfwSetInputMode(window, GLFW_RAW_MOUSE_MOTION, GLFW_TRUE);
    }
}

void applyMouseModeChange() {
    Mouse* mouse = boundMouse();
    if (mouse == nullptr || !mouse->hasPendingMode()) {
        return;
    }
    // The cursor switches while the old mode is still in force; applyPendingMode then clears the
    // gathered motion.
    setCursorMode(mouse->pendingMode());
    mouse->applyPendingMode();
}

void mouseCursorMoved(double x, double y) {
    Mouse* mouse = boundMouse();
    if (mouse == nullptr) {
        return;
    }
    // From a last position of 100, x = 103.5 passes on 3.5; absolute mode discards it, yet the
    // last position still advances.
    mouse->onRelativeMotion(x - lastCursorX, y - lastCursorY);
    lastCursorX = x;
    lastCursorY = y;
    // A disabled cursor moves without bounds; its position means nothing to absolute mode.
    if (glfwGetInputMode(boundWindow, GLFW_CURSOR) != GLFW_CURSOR_DISABLED) {
        mouse->onPointerMoved(toPixel(x), toPixel(y));
    }
}

void mouseButtonChanged(int button, int action) {
    Mouse* mouse = boundMouse();
    if (mouse != nullptr && button == GLFW_MOUSE_BUTTON_RIGHT) {
        mouse->onRightButton(action == GLFW_PRESS);
    }
}

void mouseFocusChanged(int focused) {
    Mouse* mouse = boundMouse();
    if (mouse != nullptr && !focused) {
        mouse->onFocusLost();
    }
}
