#pragma once
// The main window: GLFW, caption "Filumen", a GL 4.5 core context. Its client size is kept in
// platform/ClientArea.h.

#include "platform/Result.h"

struct GLFWwindow;

// Initialises GLFW and opens the window with a client area of clientWidth x clientHeight
// (1024 x 768 at start, whatever the decorations), its outer frame placed at (200, 100) where the
// window system lets a program place windows. Shows it and makes its context current on the
// calling thread, then stores the framebuffer size with setClientArea (it differs from
// 1024 x 768 only where the window system scales or resizes the window on its own), and sets
// window to it. The context has robust buffer access when the driver offers it. Without a display
// or a GL 4.5 core context, window is nullptr and the result fails with "Failed to create
// window\n" (GLFW's own reason is already on stderr).
Result createMainWindow(GLFWwindow*& window);

// Initialises GLFW and creates a hidden window of the given client size with a GL 4.5 core
// context (robust buffer access when the driver offers it); its context is not made current.
// Returns nullptr when that fails, with GLFW's reason on stderr and GLFW shut down again.
GLFWwindow* openHiddenGlWindow(int width, int height, const char* title);

// Creates a hidden 1 x 1 window whose GL context shares objects (buffers, textures, programs,
// not vertex arrays) with the context of window, for GL work on another thread; its robustness
// is window's, as sharing requires. Its context is not made current. Main thread only. Returns
// nullptr when that fails, with GLFW's reason on stderr.
GLFWwindow* openSharedGlContext(GLFWwindow* window);

// Destroys a context from openSharedGlContext; it must not be current on another thread.
// Accepts nullptr.
void closeSharedGlContext(GLFWwindow* context);

// Keeps context current on the calling thread while it lives; a worker thread's way into a
// context from openSharedGlContext.
class CurrentContext {
public:
    explicit CurrentContext(GLFWwindow* context);
    ~CurrentContext();
    CurrentContext(const CurrentContext&) = delete;
    CurrentContext& operator=(const CurrentContext&) = delete;
};

// Destroys the window and shuts GLFW down. Accepts nullptr.
void destroyMainWindow(GLFWwindow* window);
