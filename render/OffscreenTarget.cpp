#include "render/OffscreenTarget.h"

#include <cstring>

#include <epoxy/gl.h>

#include "render/GlCheck.h"
#include "render/RendererObjects.h"

namespace {

GLuint offscreenFramebuffer = 0;
GLuint offscreenColorTexture = 0;
int32_t targetWidth = 0;
int32_t targetHeight = 0;

}  // namespace

void createOffscreenBackBuffer(int32_t width, int32_t height) {
    releaseOffscreenBackBuffer();
    glCreateTextures(GL_TEXTURE_2D, 1, &offscreenColorTexture);
    glTextureStorage2D(offscreenColorTexture, 1, GL_SRGB8_ALPHA8, width, height);
    labelGlObject(GL_TEXTURE, offscreenColorTexture, "offscreenColorTexture");
    glCreateFramebuffers(1, &offscreenFramebuffer);
    glNamedFramebufferTexture(offscreenFramebuffer, GL_COLOR_ATTACHMENT0, offscreenColorTexture, 0);
    labelGlObject(GL_FRAMEBUFFER, offscreenFramebuffer, "offscreenFramebuffer");
    checkGl("Failed to create offscreen back buffer\n",
            glCheckNamedFramebufferStatus(offscreenFramebuffer, GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE);
    targetWidth = width;
    targetHeight = height;
    backBufferFramebuffer = offscreenFramebuffer;
}

void releaseOffscreenBackBuffer() {
    if (offscreenFramebuffer == 0)
        return;
    backBufferFramebuffer = 0;
    glDeleteFramebuffers(1, &offscreenFramebuffer);
    offscreenFramebuffer = 0;
    glDeleteTextures(1, &offscreenColorTexture);
    offscreenColorTexture = 0;
    targetWidth = 0;
    targetHeight = 0;
}

std::vector<uint8_t> readOffscreenBackBuffer() {
    std::vector<uint8_t> bottomUp(static_cast<size_t>(targetWidth) * targetHeight * 4);
    if (bottomUp.empty())
        return bottomUp;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTextureImage(offscreenColorTexture, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      static_cast<GLsizei>(bottomUp.size()), bottomUp.data());
    std::vector<uint8_t> topDown(bottomUp.size());
    size_t rowBytes = static_cast<size_t>(targetWidth) * 4;
    for (int32_t row = 0; row < targetHeight; ++row)
        std::memcpy(&topDown[row * rowBytes], &bottomUp[(targetHeight - 1 - row) * rowBytes], rowBytes);
    return topDown;
}

int32_t offscreenWidth() { return targetWidth; }

int32_t offscreenHeight() { return targetHeight; }
