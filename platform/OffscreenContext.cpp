/*
 * Wraps the hidden-window functions of platform/Window, adding a current context on success and a
 * message of its own on failure.
 */
#include "platform/OffscreenContext.h"

#include <cstdio>

#include <GLFW/glfw3.h>

#include "platform/Window.h"

GLFWwindow* createOffscreenContext() {
    GLFWwindow* window = openHiddenGlWindow(1, 1, "Filumen offscreen");
    if (window == nullptr) {
        std::fputs("Failed to create a GL 4.5 core context\n", stderr);
        return nullptr;
    }
    glfwMakeContextCurrent(window);
    return window;
}

void destroyOffscreenContext(GLFWwindow* window) {
    destroyMainWindow(window);
}
