#pragma once
// A GL context without a visible window, for tests and command-line tools: a hidden 1 x 1 GLFW
// window with a GL 4.5 core context. Pictures are drawn into an offscreen target
// (render/OffscreenTarget.h), not into this window.

struct GLFWwindow;

// Initialises GLFW, creates the hidden window and makes its context current on the calling
// thread. Returns nullptr, with the reason on the standard error stream, when there is no
// display or no GL 4.5 core context. Robust buffer access is requested where the driver offers it.
GLFWwindow* createOffscreenContext();

// Destroys the window and shuts GLFW down. Accepts nullptr.
void destroyOffscreenContext(GLFWwindow* window);
