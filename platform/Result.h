#pragma once
// The outcome of a creation step that can fail (window, device, shaders, GPU resources). Library
// code returns it instead of ending the process; the viewer's shell prints the message and exits
// with -1, a tool or a test handles it in its own way.

#include <string>

struct Result {
    // Empty on success; otherwise what went wrong, as written to the standard error stream,
    // with its own line end where the message has one.
    std::string failure;

    bool ok() const { return failure.empty(); }
};
