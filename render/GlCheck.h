#pragma once
// The one check of GL results (every GL object the renderer creates is checked here), and the
// labelling and release of GL objects.

#include "platform/Result.h"

// Fails when the GL has recorded an error since the previous check or when succeeded is false (a
// result the caller tested itself): the failure is failureMessage (which carries its own line
// end) followed by "GL error 0x....\n" with the first recorded error. The errors queued behind
// it are dropped, so the next check starts clean. Succeeds otherwise.
Result checkGl(const char* failureMessage, bool succeeded = true);

// Gives the GL object `name` of the given kind (GL_BUFFER, GL_PROGRAM, ...) a label that debug
// tools and driver messages show.
void labelGlObject(unsigned int kind, unsigned int name, const char* label);

// Deletes the buffer and sets its name to 0; a name that is already 0 is left alone.
void releaseGlBuffer(unsigned int& buffer);

// A colour texture of the given internal format, width x height (both at least 1), attached to a
// new framebuffer, both labelled. Fails with failureMessage and the GL error (or "GL error
// 0x0000" for an incomplete framebuffer); the caller releases what was created.
Result createColorTarget(unsigned int format, int width, int height, const char* label, unsigned int& texture,
                         unsigned int& framebuffer, const char* failureMessage);
