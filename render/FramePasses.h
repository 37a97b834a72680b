#pragma once
// The passes of one frame without the user interface and the presentation, for renderFrame and
// for tools that time or capture them. Each runs on the main thread with the device and the
// resources created; they read renderSettings, flyCamera, clientWidth x clientHeight,
// currentDataset and the geometry state, and neither allocate nor create GL objects.

// Every pass below, in this order.
void renderPasses();

// Clears the back buffer to (backgroundColor, backgroundGradient) and the depth texture, then
// clears the first layerCount layers of the k-buffer with one dispatch of the clear program.
void clearFrameTargets();
// Uploads this frame's FrameConstants; takes over a newly uploaded vertex buffer.
void uploadFrameConstants();
// Draws the gradient background without blending.
void drawBackgroundPass();
// Sets alphaBlendState; while data are loaded and mainPassEnabled is set, draws the tubes into
// the k-buffer and, blended with source alpha, into the back buffer.
void drawTubePass();
// While data are loaded and resolveEnabled is set, composes the k-buffer over the background.
void drawResolvePass();
