#pragma once
// Growing the k-buffer without holding up the frames. A window made larger than the k-buffer has
// room for needs a new one of some hundred MB, and creating it costs the first touch of all its
// memory: seconds under a software rasteriser. The GPU worker (app/GpuWorker.h), whose context
// shares objects with the main one, makes it (createSpareKBuffer, render/Renderer.h) while frames
// go on at the old size; the shell takes it over between two frames and then applies the size.
// Main thread only; the GPU worker must run.

#include <cstdint>

#include "platform/Result.h"

// Starts making a k-buffer with room for width x height on the GPU worker; kBufferByteLimit is
// read now. Expects no growth running.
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

// When the growth has ended and, when it succeeded, makes its buffer the renderer's k-buffer (adoptSpareKBuffer); the client size stays until the caller applies it.
KBufferGrowthEnd finishKBufferGrowth();

// Waits for a running growth and releases a buffer it made that was not taken; the shell calls it
// when it shuts down, before the renderer's resources go and the GPU worker stops.
void endKBufferGrowth();
