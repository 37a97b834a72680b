#include "render/GlCheck.h"

#include <cstdio>
#include <string>

#include <epoxy/gl.h>

namespace {

// A lost context can report the same error for ever; a handful of reads empties any real queue.
constexpr int maxQueuedErrors = 16;

void dropQueuedErrors() {
    for (int i = 0; i < maxQueuedErrors && glGetError() != GL_NO_ERROR; ++i) {
    }
}

}  // namespace

Result checkGl(const char* failureMessage, bool succeeded) {
    GLenum error = glGetError();
    if (error == GL_NO_ERROR && succeeded)
        return Result{};
    // The GL keeps further errors queued; the first one is the cause.
    dropQueuedErrors();
    char code[32];
    std::snprintf(code, sizeof code, "GL error 0x%04X\n", error);
    return Result{std::string(failureMessage) + code};
}

void labelGlObject(unsigned int kind, unsigned int name, const char* label) {
    glObjectLabel(kind, name, -1, label);
}

Result createColorTarget(unsigned int format, int width, int height, const char* label, unsigned int& texture,
                         unsigned int& framebuffer, const char* failureMessage) {
    const std::string name = label;
    glCreateTextures(GL_TEXTURE_2D, 1, &texture);
    glTextureStorage2D(texture, 1, format, width, height);
    labelGlObject(GL_TEXTURE, texture, (name + "Texture").c_str());
    glCreateFramebuffers(1, &framebuffer);
    glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, texture, 0);
    labelGlObject(GL_FRAMEBUFFER, framebuffer, (name + "Framebuffer").c_str());
    GLenum status = glCheckNamedFramebufferStatus(framebuffer, GL_DRAW_FRAMEBUFFER);
    return checkGl(failureMessage, status == GL_FRAMEBUFFER_COMPLETE);
}

void releaseGlBuffer(unsigned int& buffer) {
    glDeleteBuffers(1, &buffer);
    buffer = 0;
}
