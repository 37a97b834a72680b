#include "render/GlCheck.h"

#include <cstdio>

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

void releaseGlBuffer(unsigned int& buffer) {
    glDeleteBuffers(1, &buffer);
    buffer = 0;
}
