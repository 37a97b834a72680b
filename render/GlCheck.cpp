#include "render/GlCheck.h"

#include <cstdio>
#include <cstdlib>

#include <epoxy/gl.h>

void checkGl(const char* failureMessage, bool succeeded) {
    GLenum error = glGetError();
    if (error == GL_NO_ERROR && succeeded)
        return;
    std::fputs(failureMessage, stderr);
    std::fprintf(stderr, "GL error 0x%04X\n", error);
    // The GL keeps further errors queued; the first one is the cause.
    std::exit(-1);
}

void labelGlObject(unsigned int kind, unsigned int name, const char* label) {
    glObjectLabel(kind, name, -1, label);
}

void releaseGlBuffer(unsigned int& buffer) {
    glDeleteBuffers(1, &buffer);
    buffer = 0;
}
