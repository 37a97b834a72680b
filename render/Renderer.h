#pragma once
// The renderer as the shell sees it: device and shader programs and the size-dependent
// resources. Every function runs on the main thread with the window's GL context current.
// Related entry points: render/FramePasses.h (the frame's passes, which draw what they are
// given), render/LineGeometryUpload.h (uploadLineGeometry, the current dataset and the geometry
// state) and render/OffscreenTarget.h (drawing into an offscreen picture instead of the window).
// The frame with its user interface and presentation belongs to the shell (app/Frame.h).
//
// Creation steps return a Result: on failure its message is what the viewer prints before it
// ends with exit code -1; what was created up to the failure is released by the usual release
// functions.

#include <cstdint>

#include "platform/Result.h"

struct GLFWwindow;

// Set by the first successful createRenderResources and never cleared; the resize path waits
// for it.
extern bool resourcesReady;

// The largest k-buffer in bytes that the GL is asked for; a larger one fails as a device out of
// memory does ("Failed to create buffer\nGL error 0x0505\n"). Unlimited unless a test lowers it
// to stand in for a device without enough memory.
extern int64_t kBufferByteLimit;

// Makes the window's GL context the device (it needs GL 4.5 with SPIR-V shaders), presents
// without waiting for the vertical blank, and compiles the eight shader programs from the HLSL
// files in the first folder of render/ShaderFolder.h that holds them all. Fails with "OpenGL 4.5
// with SPIR-V shaders is not available\n", "Could not obtain backbuffer from swapchain", "Failed
// to create device\n" and the GL error, "No folder holds the shader files; tried:\n" with one line
// per folder tried (ShaderFolder.h), or the compiler's text for a shader file (ShaderCompiler.h).
Result createDeviceAndShaders(GLFWwindow* window);
// Releases the shader programs.
void releaseShaderPrograms();
// Releases an offscreen target and the device's own objects; the scene (Scene.h) must be cleared
// before.
void releaseDevice();

// Creates (or, after releaseRenderResources, re-creates) everything that depends on
// clientWidth x clientHeight: the k-buffer (maxLayerCount layers of 8 bytes per pixel), the depth
// texture, the states, the two constant buffers, viewport and scissor. While the client area is
// empty (0 wide or high) there is no k-buffer and no depth texture, and frames draw only the
// background, until the next creation at a valid size. Fails with the object's message ("Failed
// to create buffer\n", "Failed to create depth/stencil texture\n", "Failed to create composition
// constant buffer\n", "Failed to create compute constant buffer\n") and the GL error.
Result createRenderResources();
// Also releases the kept composite (KeptComposite.h).
void releaseRenderResources();

// The resize path's step: makes the size-dependent objects fit width x height (both at least 1)
// and sets viewport and scissor to it; the caller then stores the size with setClientArea. The
// k-buffer stays when it has room for the new size; otherwise a new one with a quarter more room
// than needed is made (exactly the room needed when the GL refuses that) before the old one is
// released. The depth texture is made anew at the exact size. Fails, with the message of
// createRenderResources for the object, when the GL refuses the new objects; everything then
// stays as it was, sized for the current client size (or without a k-buffer, if there was none).
Result resizeRenderResources(int32_t width, int32_t height);

// Whether the renderer's k-buffer has room for width x height.
bool kBufferHolds(int32_t width, int32_t height);

// A k-buffer made apart from the renderer's, to replace it later; 0 and 0 when there is none.
struct SpareKBuffer {
    unsigned int buffer = 0;  // a GL buffer name
    int64_t size = 0;         // bytes
};

// Creating a k-buffer costs the first touch of all its memory, seconds for a large window under
// a software rasteriser, so the shell makes a larger one on a worker thread while frames go on at
// the old size. These three take the spare buffer through that.

// On any thread whose current context shares objects with the main one: makes spare a k-buffer
// for width x height with the resize path's headroom (exactly the room needed when the GL refuses
// that), refusing sizes over byteLimit as the GL would (pass kBufferByteLimit, read on the main
// thread), and waits until the GL has completed it. Fails with "Failed to create buffer\n" and the
// GL error; spare is then empty.
Result createSpareKBuffer(int32_t width, int32_t height, int64_t byteLimit, SpareKBuffer& spare);
// Main thread: spare replaces the renderer's k-buffer, which is released, and is empty
// afterwards. The client size, viewport and depth texture stay; resizeRenderResources then finds
// the room it needs.
void adoptSpareKBuffer(SpareKBuffer& spare);
// Releases spare's buffer (any thread whose context shares it) and empties spare. Accepts an
// empty one.
void releaseSpareKBuffer(SpareKBuffer& spare);
