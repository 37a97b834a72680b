#pragma once
// Size of the main window's client area in pixels: 1024 x 768 at start. The window module owns
// it: createMainWindow stores the framebuffer size it got, and every later size goes through
// setClientArea (the shell's resize path, tools that draw offscreen at a size of their own).
// The camera, the renderer's resource creation and the tool box read it.

#include <cstdint>

extern int32_t clientWidth;
extern int32_t clientHeight;

// Stores width x height and returns true; a width or height of 0 or less (a minimised window)
// changes nothing and returns false.
bool setClientArea(int32_t width, int32_t height);
