/*
 * Opens GLFW windows from one common set of context hints: each is created hidden, and only the
 * main window is then placed, shown and measured. openHiddenGlWindow starts GLFW and
 * destroyMainWindow ends it, so a shared context has to be opened and closed between the two.
 */
#include "platform/Window.h"

#include <cstdio>
#include <initializer_list>

#include <GLFW/glfw3.h>

#include "platform/ClientArea.h"

namespace {

const int outerFrameX = 200;
const int outerFrameY = 100;

void reportGlfwError(int code, const char* description) {
    std::fprintf(stderr, "GLFW error %d: %s\n", code, description);
}

void requestContext(bool robust) {
    // Hints persist between window creations; without this reset the second, non-robust attempt
    // would still carry the robustness hint of the first.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 5);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_SRGB_CAPABLE, GLFW_TRUE);
    // Hidden until placed, so the window never shows up at a default position first.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    if (robust) {
        glfwWindowHint(GLFW_CONTEXT_ROBUSTNESS, GLFW_NO_RESET_NOTIFICATION);
    }
}

// GLFW positions the client area; the frame size tells where the outer frame ends up.
void placeOuterFrame(GLFWwindow* window) {
    int left = 0;
    int top = 0;
    glfwGetWindowFrameSize(window, &left, &top, nullptr, nullptr);
    // With a left border of 4 and a title bar of 30, the client area goes to (204, 130), which
    // puts the frame's corner at (200, 100).
    glfwSetWindowPos(window, outerFrameX + left, outerFrameY + top);
}

void takeFramebufferSize(GLFWwindow* window) {
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    setClientArea(width, height);
}

}  // namespace

GLFWwindow* openHiddenGlWindow(int width, int height, const char* title) {
    glfwSetErrorCallback(reportGlfwError);
    if (!glfwInit()) {
        std::fputs("Failed to initialise the window system\n", stderr);
        return nullptr;
    }
    // When the robust attempt fails, its GLFW error is still printed, even if the plain attempt
    // then succeeds.
    for (bool robust : {true, false}) {
        requestContext(robust);
        GLFWwindow* window = glfwCreateWindow(width, height, title, nullptr, nullptr);
        if (window != nullptr) {
            return window;
        }
    }
    glfwTerminate();
    return nullptr;
}

GLFWwindow* openSharedGlContext(GLFWwindow* window) {
    const bool robust = glfwGetWindowAttrib(window, GLFW_CONTEXT_ROBUSTNESS) != GLFW_NO_ROBUSTNESS;
    requestContext(robust);
    return glfwCreateWindow(1, 1, "Filumen shared context", nullptr, window);
}

void closeSharedGlContext(GLFWwindow* context) {
    if (context != nullptr) {
        glfwDestroyWindow(context);
    }
}

CurrentContext::CurrentContext(GLFWwindow* context) { glfwMakeContextCurrent(context); }

// Leaves the thread with no current context instead of restoring an earlier one, so these objects
// do not nest.
CurrentContext::~CurrentContext() { glfwMakeContextCurrent(nullptr); }

Result createMainWindow(GLFWwindow*& window) {
    window = openHiddenGlWindow(clientWidth, clientHeight, "Filumen");
    if (window == nullptr)
        return Result{"Failed to create window\n"};
    placeOuterFrame(window);
    glfwShowWindow(window);
    glfwMakeContextCurrent(window);
    takeFramebufferSize(window);
    return Result{};
}

void destroyMainWindow(GLFWwindow* window) {
    if (window != nullptr) {
        glfwDestroyWindow(window);
    }
    // Also destroys any window still open, shared contexts included.
    glfwTerminate();
}
