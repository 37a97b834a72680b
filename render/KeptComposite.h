#pragma once
// The viewer's scene with a memory. The composite of the last frame passes (background, tubes,
// resolve) is kept in a texture of the client size; a frame whose scene inputs did not change
// shows it again instead of drawing the tubes. A scene that takes seconds to draw then costs one
// copy per frame while nothing moves, and the user interface drawn over it runs at full rate.
// Such a scene is drawn in parts, one per frame, each within the frame budget: while it moves,
// the frames show a uniform sample of it; at rest they complete it.
//
// The scene inputs are everything the passes read from FrameInputs: the frame constants (camera,
// client size, settings, the scene's length maxima), every render setting, and the scene's
// revision, which changes with its datasets, their visibility and colours. Main thread, device and resources
// created, like the passes.

#include "render/FramePasses.h"

// Draws the frame's scene into the back buffer, within the frame budget (settings.frameBudget,
// render/FrameBudget.h).
// - The scene inputs differ from those of the kept composite, or nothing is kept: the passes draw
//   the first part of the drawing order that fits the budget, from a cleared k-buffer.
// - They are the same but the kept composite holds only part of the order: the passes draw the
//   next part into the same k-buffer, not cleared, and resolve it. Since the k-buffer keeps the
//   nearest fragments whatever their order, the last step leaves the picture a single full draw
//   leaves.
// Either way the back buffer's client area is copied into the kept composite afterwards.
// - They are the same and everything is drawn: the back buffer is cleared to the background
//   colour as the passes clear it, and the kept composite is copied into its client area.
// largestStep (indices of all visible datasets together; 0: no limit) caps each part below the
// budget, for tests that force many small steps. The parts are sized from GL timer queries of
// earlier frames, read when their results are there. A composite texture the GL refuses (out of
// memory) is not an error: nothing is kept and every frame runs the passes over everything.
void drawScene(const FrameInputs& frame, uint64_t largestStep = 0);

// The share of the drawing order that the kept composite holds: 1 when everything is drawn or
// nothing is kept.
double drawnSceneFraction();

// Releases the composite texture and the timer queries; the next drawScene runs the passes.
// Called by releaseRenderResources.
void releaseKeptComposite();
