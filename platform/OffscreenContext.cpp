#include "platform/OffscreenContext.h"

#include <cstdio>
#include <initializer_list>

#include <GLFW/glfw3.h>

namespace {

void reportGlfwError(int code, const char* description) {
    std::fprintf(stderr, "GLFW error %d: %s\n", code, description);
}

void requestHiddenContext(bool robust) {
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 5);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_SRGB_CAPABLE, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    if (robust)
        glfwWindowHint(GLFW_CONTEXT_ROBUSTNESS, GLFW_NO_RESET_NOTIFICATION);
}

}  // namespace

GLFWwindow* createOffscreenContext() {
    glfwSetErrorCallback(reportGlfwError);
    if (!glfwInit()) {
        std::fputs("Failed to initialise the window system\n", stderr);
        return nullptr;
    }
    for (bool robust : {true, false}) {
        requestHiddenContext(robust);
        GLFWwindow* window = glfwCreateWindow(1, 1, "Filumen offscreen", nullptr, nullptr);
        if (window != nullptr) {
            glfwMakeContextCurrent(window);
            return window;
        }
    }
    std::fputs("Failed to create a GL 4.5 core context\n", stderr);
    glfwTerminate();
    return nullptr;
}

void destroyOffscreenContext(GLFWwindow* window) {
    if (window != nullptr)
        glfwDestroyWindow(window);
    glfwTerminate();
}
