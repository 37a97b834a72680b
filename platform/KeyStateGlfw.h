#pragma once
// The physical key-state reader behind isKeyDown (platform/KeyState.h). On X11 it asks the
// X server for the keyboard's state at the moment of the call, so keys count whether or not the
// window has the focus. Elsewhere it falls back to GLFW's key state of the window, which only
// follows the keyboard while the window has the focus.

struct GLFWwindow;

// Installs the reader for the window's display; nullptr removes it (every key reads released).
void installKeyStateReader(GLFWwindow* window);
