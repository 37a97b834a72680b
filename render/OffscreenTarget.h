#pragma once
// An offscreen back buffer for tools and tests: the frame passes draw into an sRGB colour target
// of the given size instead of the window, and its pixels can be read back. Needs the device
// (createDeviceAndShaders); the window is then only the holder of the GL context.

#include <cstdint>
#include <vector>

#include "platform/Result.h"

// Replaces the back buffer by a width x height sRGB RGBA8 target (both at least 1; an existing
// offscreen target is released first). The caller keeps the client size (setClientArea) the same
// and calls createRenderResources for it. Fails with "Failed to create offscreen back buffer\n"
// and the GL error when the GL cannot create it; the target is then released again.
Result createOffscreenBackBuffer(int32_t width, int32_t height);

// Releases the target; the passes draw into the window again. Does nothing without a target.
void releaseOffscreenBackBuffer();

// The target's pixels as sRGB-encoded RGBA, 4 bytes per pixel, the top row first: width x height
// x 4 bytes. Waits for the frame to finish. Empty without a target.
std::vector<uint8_t> readOffscreenBackBuffer();

// The target's size in pixels; 0 x 0 without a target.
int32_t offscreenWidth();
int32_t offscreenHeight();
