#pragma once
// The renderer as the shell sees it: device and shader programs, size-dependent resources and
// one frame. Every function runs on the main thread with the window's GL context current.
// Related entry points: render/LineGeometryUpload.h (uploadLineGeometry and the geometry state),
// render/FramePasses.h (the passes without user interface and presentation, for tools) and
// render/OffscreenTarget.h (drawing into an offscreen picture instead of the window).

struct GLFWwindow;

// Set by the first createRenderResources and never cleared; the resize path waits for it.
extern bool resourcesReady;

// Makes the window's GL context the device (it needs GL 4.5 with SPIR-V shaders), presents
// without waiting for the vertical blank, and compiles the eight shader programs from the HLSL
// files in the first folder of render/ShaderFolder.h that holds them all. Ends the process with
// exit code -1 on failure: the compiler's text (or every folder tried) goes to the standard error
// stream.
void createDeviceAndShaders(GLFWwindow* window);
// Releases the programs and their compiled code.
void releaseShaderPrograms();
// Releases the line geometry, an offscreen target and the device's own objects.
void releaseDevice();

// Creates (or, after releaseRenderResources, re-creates) everything that depends on
// clientWidth x clientHeight: the k-buffer (16 layers of 8 bytes per pixel), the depth texture,
// the states, the two constant buffers, viewport and scissor. While the client area is empty
// (0 wide or high) there is no k-buffer and no depth texture, and frames draw only the
// background, until the next creation at a valid size. Ends the process with exit code -1 and
// the object's message when the GL cannot create an object.
void createRenderResources();
void releaseRenderResources();

// Draws and presents one frame: the passes of render/FramePasses.h, then the user interface
// (drawToolBox) on top.
void renderFrame();
