#pragma once
// Growing the k-buffer without holding up the frames. A window made larger than the k-buffer has
// room for needs a new one of some hundred MB, and creating it costs the first touch of all its
// memory: seconds under a software rasteriser. A worker thread makes it in a context of its own
// that shares objects with the main one (createSpareKBuffer, render/Renderer.h), while frames go
// on at the old size; the shell takes it over between two frames and then applies the size.
// Main thread only.

#include <cstdint>

#include "platform/Result.h"

struct GLFWwindow;

// Creates the context, shared with mainWindow's, in which the worker makes k-buffers; the shell
// calls it at start-up. Fails with "Failed to create the k-buffer context\n".
Result startKBufferGrowth(GLFWwindow* mainWindow);

// Starts making a k-buffer with room for width x height on the worker; kBufferByteLimit is read
// now. Expects no growth running.
void growKBuffer(int32_t width, int32_t height);

// Whether a k-buffer is being made.
bool kBufferGrowing();

// The outcome of a growth that has ended and was not taken before.
struct KBufferGrowthEnd {
    bool ended = false;  // false: none ended since the last call (or one is still running)
    int32_t width = 0;   // the size it was made for
    int32_t height = 0;
    Result result;       // ok: the renderer's k-buffer was replaced by the new one
};

// When the growth has ended: waits for its worker and, when it succeeded, makes its buffer the
// renderer's k-buffer (adoptSpareKBuffer); the client size stays until the caller applies it.
KBufferGrowthEnd finishKBufferGrowth();

// Waits for a running growth, releases a buffer it made that was not taken and closes the
// context; the shell calls it when it shuts down, before the renderer's resources go.
void endKBufferGrowth();
