#pragma once
// Feeds the one Mouse (platform/Mouse.h) from the main window's GLFW events and carries its mode
// changes out on the window. Relative mode disables the cursor (hidden, confined to the window,
// motion reported without limits) and uses raw, unaccelerated motion where the system offers it.
// The shell calls the event functions from its window callbacks, in its own order. Every
// function does nothing while no Mouse exists or no window is bound.

struct GLFWwindow;

// Binds the mouse to the window (nullptr unbinds) and switches raw motion on where supported.
void bindMouseToWindow(GLFWwindow* window);

// Puts a requested mode change into effect; the shell calls it each time it processes events,
// so the mode reported by Mouse::getState changes only then.
void applyMouseModeChange();

void mouseCursorMoved(double x, double y);
void mouseButtonChanged(int button, int action);
void mouseFocusChanged(int focused);
