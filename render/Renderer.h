#pragma once
// The renderer as the shell sees it: device and shader programs, size-dependent resources and
// one frame. Every function runs on the main thread with the window's GL context current.

struct GLFWwindow;

// Set by the first createRenderResources and never cleared; the resize path waits for it.
extern bool resourcesReady;

// Compiles the shader programs for the window's context; ends the process with -1 on failure.
void createDeviceAndShaders(GLFWwindow* window);
void releaseShaderPrograms();
void releaseDevice();

// Creates (or, after releaseRenderResources, re-creates) everything that depends on
// clientWidth x clientHeight.
void createRenderResources();
void releaseRenderResources();

// Draws and presents one frame.
void renderFrame();
