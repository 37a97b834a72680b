#pragma once
// The passes of one frame, without the user interface and the presentation (the shell adds
// those, app/Frame.h, and draws them through drawScene, KeptComposite.h, which runs them only
// when the scene changed; tools time or capture the passes alone). Each runs on the main thread with
// the device and the resources created; they draw what FrameInputs gives them, and neither
// allocate nor create GL objects.

#include <cstdint>

#include "camera/FlyCamera.h"
#include "render/FrameBudget.h"
#include "render/FrameConstants.h"
#include "render/RenderSettings.h"
#include "render/Scene.h"

// Everything a frame draws from. The viewer passes its one camera, settings, client size and
// scene; tools and tests pass their own.
struct FrameInputs {
    const FlyCamera& camera;        // updated for this frame: matrices, position, forward
    const RenderSettings& settings;
    int32_t width;                  // client size in pixels; the size the resources were made for
    int32_t height;
    const Scene& scene;             // its visible datasets are drawn; its length maxima go into
                                    // the frame constants
    PictureLayout picture = {};     // the frame's place in a larger picture (a tile), and whether
                                    // the background is left out
    DrawnPart part = {};            // the part of every visible dataset's drawing order the tube
                                    // pass draws (FrameBudget.h); one that starts after 0 adds to
                                    // the k-buffer as the previous frame left it
};

// Every pass below, in this order.
void renderPasses(const FrameInputs& frame);

// Clears the back buffer with clearBackBuffer (to transparent black when the picture leaves the
// background out) and the depth texture, then, unless the frame's part continues an earlier one,
// clears the first layerCount layers of the k-buffer with one dispatch of the clear program.
void clearFrameTargets(const FrameInputs& frame);
// Clears the whole back buffer, also beyond the client size, to (backgroundColor,
// backgroundGradient).
void clearBackBuffer(const RenderSettings& settings);
// Uploads this frame's FrameConstants.
void uploadFrameConstants(const FrameInputs& frame);
// Draws the gradient background without blending; nothing when the picture leaves the
// background out.
void drawBackgroundPass(const FrameInputs& frame);
// Sets alphaBlendState; while mainPassEnabled is set, draws the tubes of every visible dataset
// (the frame's part of its index list), in the scene's order, each with its DatasetConstants,
// into the one k-buffer and, blended with
// source alpha, into the back buffer. A tile in the picture's grid (PictureLayout) is drawn into
// the renderer's picture-grid framebuffer instead, scissored to the tile: only the k-buffer
// receives it.
void drawTubePass(const FrameInputs& frame);
// While the scene holds a dataset and resolveEnabled is set, composes the k-buffer over the
// background; without the background, writes the composed colour unpremultiplied and the
// coverage (1 - the layers' transmittance) as alpha, without blending.
void drawResolvePass(const FrameInputs& frame);
