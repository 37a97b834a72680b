#include "render/OffscreenTarget.h"

#include <cstring>

#include <epoxy/gl.h>

#include "render/GlCheck.h"
#include "render/RendererState.h"

Result createOffscreenBackBuffer(int32_t width, int32_t height) {
    releaseOffscreenBackBuffer();
    Result result = createColorTarget(GL_SRGB8_ALPHA8, width, height, "offscreenColor",
                                      renderer.offscreenColorTexture, renderer.offscreenFramebuffer,
                                      "Failed to create offscreen back buffer\n");
    if (!result.ok()) {
        releaseOffscreenBackBuffer();
        return result;
    }
    renderer.offscreenTargetWidth = width;
    renderer.offscreenTargetHeight = height;
    renderer.backBufferFramebuffer = renderer.offscreenFramebuffer;
    return result;
}

void releaseOffscreenBackBuffer() {
    if (renderer.offscreenFramebuffer == 0)
        return;
    renderer.backBufferFramebuffer = 0;
    glDeleteFramebuffers(1, &renderer.offscreenFramebuffer);
    renderer.offscreenFramebuffer = 0;
    glDeleteTextures(1, &renderer.offscreenColorTexture);
    renderer.offscreenColorTexture = 0;
    renderer.offscreenTargetWidth = 0;
    renderer.offscreenTargetHeight = 0;
}

std::vector<uint8_t> readOffscreenBackBuffer() {
    const int32_t width = renderer.offscreenTargetWidth;
    const int32_t height = renderer.offscreenTargetHeight;
    std::vector<uint8_t> bottomUp(static_cast<size_t>(width) * height * 4);
    if (bottomUp.empty())
        return bottomUp;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTextureImage(renderer.offscreenColorTexture, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      static_cast<GLsizei>(bottomUp.size()), bottomUp.data());
    std::vector<uint8_t> topDown(bottomUp.size());
    size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(&topDown[row * rowBytes], &bottomUp[(height - 1 - row) * rowBytes], rowBytes);
    return topDown;
}

int32_t offscreenWidth() { return renderer.offscreenTargetWidth; }

int32_t offscreenHeight() { return renderer.offscreenTargetHeight; }
