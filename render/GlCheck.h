#pragma once
// The one check of GL results (every GL object the renderer creates is checked here), and the
// labelling and release of GL objects.

// Ends the process with exit code -1 when the GL has recorded an error since the previous check
// or when succeeded is false (a result the caller tested itself): writes failureMessage (which
// carries its own line end) and then the GL error code to the standard error stream. Does
// nothing otherwise.
void checkGl(const char* failureMessage, bool succeeded = true);

// Gives the GL object `name` of the given kind (GL_BUFFER, GL_PROGRAM, ...) a label that debug
// tools and driver messages show.
void labelGlObject(unsigned int kind, unsigned int name, const char* label);

// Deletes the buffer and sets its name to 0; a name that is already 0 is left alone.
void releaseGlBuffer(unsigned int& buffer);
