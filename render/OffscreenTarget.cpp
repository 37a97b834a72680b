/*
 * Redirects the frame passes by switching renderer.backBufferFramebuffer between the offscreen
 * framebuffer and 0, the window. The shared renderer state holds the target's handles and size,
 * and a nonzero framebuffer handle is what marks a target as present.
 */
#include "render/OffscreenTarget.h"

#include <epoxy/gl.h>

#include "render/GlCheck.h"
#include "render/PictureFile.h"
#include "render/RendererState.h"

Result createOffscreenBackBuffer(int32_t width, int32_t height) {
    // Released before creation, because the new handles overwrite the old ones in renderer.
    releaseOffscreenBackBuffer();
    Result result = createColorTarget(GL_SRGB8_ALPHA8, width, height, "offscreenColor",
                                      renderer.offscreenColorTexture, renderer.offscreenFramebuffer,
                                      "Failed to create offscreen back buffer\n");
    if (!result.ok()) {
        releaseOffscreenBackBuffer();
        return result;
    }
    // Recorded only after success, so a failed creation leaves the size at 0 x 0 and the passes on
    // the window.
    renderer.offscreenTargetWidth = width;
    renderer.offscreenTargetHeight = height;
    renderer.backBufferFramebuffer = renderer.offscreenFramebuffer;
    return result;
}

void releaseOffscreenBackBuffer() {
    if (renderer.offscreenFramebuffer == 0)
        return;
    // Pointed back at the window so that no pass binds the deleted framebuffer.
    renderer.backBufferFramebuffer = 0;
    glDeleteFramebuffers(1, &renderer.offscreenFramebuffer);
    renderer.offscreenFramebuffer = 0;
    glDeleteTextures(1, &renderer.offscreenColorTexture);
    renderer.offscreenColorTexture = 0;
    renderer.offscreenTargetWidth = 0;
    renderer.offscreenTargetHeight = 0;
}

std::vector<uint8_t> readOffscreenBackBuffer() {
    if (renderer.offscreenFramebuffer == 0)
        return {};
    return readBackBuffer(renderer.offscreenTargetWidth, renderer.offscreenTargetHeight);
}

int32_t offscreenWidth() { return renderer.offscreenTargetWidth; }

int32_t offscreenHeight() { return renderer.offscreenTargetHeight; }
