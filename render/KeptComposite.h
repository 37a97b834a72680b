#pragma once
// The viewer's scene with a memory. The composite of the last frame passes (background, tubes,
// resolve) is kept in a texture of the client size; a frame whose scene inputs did not change
// shows it again instead of drawing the tubes. A scene that takes seconds to draw then costs one
// copy per frame while nothing moves, and the user interface drawn over it runs at full rate.
//
// The scene inputs are everything the passes read from FrameInputs: the frame constants (camera,
// client size, settings, the scene's length maxima), every render setting, and the scene's
// revision, which changes with its datasets, their visibility and colours. Main thread, device and resources
// created, like the passes.

#include "render/FramePasses.h"

// Draws the frame's scene into the back buffer. When the scene inputs differ from those of the
// kept composite, or nothing is kept: renderPasses, then the back buffer's client area is copied
// into the kept composite. Otherwise: the back buffer is cleared to the background colour as the
// passes clear it, and the kept composite is copied into its client area. Either way the back
// buffer ends with the same bytes. A composite texture the GL refuses (out of memory) is not an
// error: nothing is kept and every frame runs the passes.
void drawScene(const FrameInputs& frame);

// Releases the composite texture; the next drawScene runs the passes. Called by
// releaseRenderResources.
void releaseKeptComposite();
