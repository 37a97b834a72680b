#pragma once
// The one check of GL results: every GL object the renderer creates is checked here.

// Ends the process with exit code -1 when the GL has recorded an error since the previous check
// or when succeeded is false (a result the caller tested itself): writes failureMessage (which
// carries its own line end) and then the GL error code to the standard error stream. Does
// nothing otherwise.
void checkGl(const char* failureMessage, bool succeeded = true);

// Gives the GL object `name` of the given kind (GL_BUFFER, GL_PROGRAM, ...) a label that debug
// tools and driver messages show.
void labelGlObject(unsigned int kind, unsigned int name, const char* label);
